#!/usr/bin/env bash
# Configures and builds Tavelo into build/ (Ninja, warnings as errors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELO_WERROR=ON >/dev/null
cmake --build "$root/build"
