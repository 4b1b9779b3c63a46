#!/usr/bin/env bash
# Whole-process start-up time of the real program with 10,000 stored text
# records: from exec to the first frame that shows the loaded history (the
# program quits itself there, TAVELO_QUIT_AFTER_FIRST_FRAME=1), under a
# private Xvfb, timed by hyperfine.
#
#   bench/startup_time.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
records="${2:-10000}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"

"$build/bench/tavelo_seed" --dir "$work/data" --texts "$records" --mixed
export TAVELO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" TAVELO_QUIT_AFTER_FIRST_FRAME=1
hyperfine --warmup 2 --runs 15 "$build/native_host/tavelo --no-drag-out"
