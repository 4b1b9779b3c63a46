#!/usr/bin/env bash
# Configures and builds Tavelo and its tests into build/ (Ninja, warnings as
# errors). The benchmarks are built on request: TAVELO_BUILD_BENCH=ON.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELO_WERROR=ON \
  -DTAVELO_BUILD_BENCH="${TAVELO_BUILD_BENCH:-OFF}" >/dev/null
cmake --build "$root/build"
