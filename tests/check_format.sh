#!/usr/bin/env bash
# Checks that every C++ source follows the repository's .clang-format (run
# `clang-format -i` on a file that fails).
#
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
find app native_host tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror
echo "format: every source follows .clang-format"
