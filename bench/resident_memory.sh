#!/usr/bin/env bash
# Resident memory of the real program with 10,000 text and 300 image records
# after scrolling the grid through all of them (under a private Xvfb).
#
#   bench/resident_memory.sh [BUILD_DIR]
#
# Prints VmRSS (now) and VmHWM (peak) of the tavelo process.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"

"$build/bench/tavelo_seed" --dir "$work/data" --texts 10000 --images 300 --image-size 1600x1000 --mixed
TAVELO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" \
  "$build/native_host/tavelo" --no-drag-out >"$work/log" 2>&1 &
app_pid=$!
wid="$(xdotool search --sync --onlyvisible --name '^Tavelo$' | head -n1)"
xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 800
sleep 3
rss() { grep -E "^(VmRSS|VmHWM)" "/proc/$app_pid/status" | tr -s ' ' | tr '\n' ' '; echo; }
echo "after start:     $(rss)"
# Wheel down over the grid in bursts until the end, letting images decode.
xdotool mousemove --window "$wid" 800 400
for _ in $(seq 60); do
  xdotool click --repeat 80 --delay 4 5
  sleep 0.2
done
sleep 3
echo "after scrolling: $(rss)"
# SHOT=file.png keeps a picture of where the scrolling ended.
[ -n "${SHOT:-}" ] && import -window "$wid" "$SHOT"
exit 0
