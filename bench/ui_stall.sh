#!/usr/bin/env bash
# The longest stall of the UI thread while a hung owner holds the clipboard,
# for Tavelo and for CopyQ in the same run, under a private Xvfb. A clipboard
# owner that takes the clipboard and never answers (tests/xcb_clipboard_owner
# --never-answer) copies at the start and again halfway; ui_stall_probe pings
# both programs' windows (_NET_WM_PING) every 10 ms meanwhile and reports the
# longest unanswered ping per window.
#
#   bench/ui_stall.sh [BUILD_DIR] [SECONDS]
#
# Needs CopyQ (`apt-get install copyq`), which runs with a private HOME.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-12}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
# shellcheck source=bench/copyq_peer.sh
source "$root/bench/copyq_peer.sh"
# shellcheck source=bench/tavelo_window.sh
source "$root/bench/tavelo_window.sh"

owner_pids=()
stop_all() {
  for p in "${owner_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  stop_copyq
  cleanup
}

start_tavelo hung-owner
tavelo_wid="$wid"
start_copyq
trap stop_all EXIT
cq show >/dev/null 2>&1
copyq_wid="$(xdotool search --sync --onlyvisible --class '^copyq$' | head -n1)"
sleep 1

hung_owner() {
  "$build/tests/xcb_clipboard_owner" --never-answer >/dev/null &
  owner_pids+=($!)
}
hung_owner
( sleep "$((seconds / 2))"; "$build/tests/xcb_clipboard_owner" --never-answer >/dev/null ) &
owner_pids+=($!)
result="$("$probe" "$seconds" 10 "$tavelo_wid" "$copyq_wid")"
tavelo_ms="$(echo "$result" | sed -n 1p | longest_ms)"
copyq_ms="$(echo "$result" | sed -n 2p | longest_ms)"
echo "tavelo: $(echo "$result" | sed -n 1p)"
echo "copyq:  $(echo "$result" | sed -n 2p)"
awk -v t="$tavelo_ms" -v c="$copyq_ms" \
  'BEGIN { printf "longest UI stall under a hung owner: Tavelo %.1f ms, CopyQ %.1f ms (ratio %.2f)\n", t, c, (c > 0 ? t / c : 0) }'
