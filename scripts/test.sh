#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Tests that need a
# display start their own Xvfb, so none is needed here.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
