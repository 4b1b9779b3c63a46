#!/usr/bin/env bash
# Installs what is missing, builds Tavelo and makes its Debian package
# (CPack; dependencies worked out by dpkg-shlibdeps). Prints the package's path.
#
#   scripts/package.sh [OUTPUT_DIR]     (default: build/package)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/package}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
mkdir -p "$out"
cpack -G DEB --config "$root/build/CPackConfig.cmake" -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/tavelo_*.deb
