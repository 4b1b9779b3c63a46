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
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

"$build/bench/tavelo_seed" --dir "$work/data" --texts "$records" --mixed
export TAVELO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" TAVELO_TEST_RUN=1 TAVELO_QUIT_AFTER_FIRST_FRAME=1
hyperfine --warmup 2 --runs 15 "$build/native_host/tavelo"
