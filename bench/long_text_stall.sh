#!/usr/bin/env bash
# The window's longest stall while texts of tens of megabytes go through the
# real program, under a private Xvfb. ui_stall_probe pings the window
# (_NET_WM_PING) every 10 ms during each step and reports the longest
# unanswered ping; the goal is under 100 ms for every step.
#
#   1. `tavelo add` of a 50 MB text (standard input)
#   2. `tavelo list --limit 1`, which shows it
#   3. the pointer sweeping over the top row of cards, the long one among them
#   4. `tavelo copy 0` (the long text back on the clipboard, captured again)
#   5. xclip reading it back (another program pasting it)
#   6. xclip copying another 50 MB text (capture)
#   7. `tavelo search` for a word at its end, then `tavelo delete 0` of it
#   8. in a new program: eight `tavelo add` of 60 MB texts at once, with the
#      program's peak resident memory (VmHWM)
#
#   bench/long_text_stall.sh [BUILD_DIR] [SECONDS_PER_STEP]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-8}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
# shellcheck source=bench/tavelo_window.sh
source "$root/bench/tavelo_window.sh"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"

# A text of MB megabytes in lines of words, its first line naming it.
long_text() {
  # yes ends on the closed pipe: that is not a failure here.
  ( set +o pipefail
    { echo "long text $2"; yes "line of a long text, with words and numbers 0123456789"; } | head -c "$(($1 * 1024 * 1024))" )
}

# The program's window, brought up next to the pointer as the hotkey does.
start_program() {
  start_tavelo "$1"
  "$tavelo" hide >/dev/null
  "$tavelo" show >/dev/null
  wid="$(xdotool search --sync --onlyvisible --name '^Tavelo$' | head -n1)"
  sleep 1
}

# Runs the command given while the probe pings; prints the step's result.
step() {
  local name="$1"
  shift
  "$probe" "$seconds" 10 "$wid" >"$work/probe" &
  local probe_pid=$!
  sleep 0.3
  local started
  started="$(date +%s.%N)"
  "$@"
  local took
  took="$(echo "$(date +%s.%N) - $started" | bc)"
  wait "$probe_pid"
  local longest
  longest="$(longest_ms <"$work/probe")"
  printf '%-34s longest stall %8.1f ms   (step took %.2f s)\n' "$name" "$longest" "$took"
}

long_text 50 one >"$work/one.txt"
long_text 50 two >"$work/two.txt"
for i in 1 2 3 4 5 6 7 8; do long_text 60 "parallel $i" >"$work/parallel-$i.txt"; done

start_program single
add_one() { "$tavelo" add <"$work/one.txt" >/dev/null; }
list_one() { "$tavelo" list --limit 1 >/dev/null; }
sweep() {
  for _ in 1 2 3; do
    for x in $(seq 230 25 1380); do xdotool mousemove --window "$wid" "$x" 160; done
    for x in $(seq 1380 -25 230); do xdotool mousemove --window "$wid" "$x" 220; done
  done
}
copy_back() { "$tavelo" copy 0 >/dev/null; sleep 2; }
paste_elsewhere() { xclip -o -selection clipboard | wc -c >"$work/pasted"; }
capture_two() { xclip -selection clipboard <"$work/two.txt"; sleep 3; }
step "add 50 MB (tavelo add)" add_one
step "list it (tavelo list --limit 1)" list_one
step "pointer over the cards" sweep
step "copy it back (tavelo copy 0)" copy_back
step "another program pastes it" paste_elsewhere
echo "   pasted $(cat "$work/pasted") bytes"
step "capture 50 MB (xclip)" capture_two
newest="$("$tavelo" list --limit 1 | head -c 40)"
echo "   newest entry now: $newest"
search_it() { "$tavelo" search "no such words anywhere" >/dev/null || true; }
delete_it() { "$tavelo" delete 0 >/dev/null; sleep 1; }
step "search through both (tavelo search)" search_it
step "delete the newest (tavelo delete 0)" delete_it
stop_tavelo

start_program parallel
rss_before="$(awk '/VmRSS/ { print $2 }' "/proc/$app_pid/status")"
add_parallel() {
  local pids=()
  for i in 1 2 3 4 5 6 7 8; do "$tavelo" add <"$work/parallel-$i.txt" >/dev/null & pids+=($!); done
  failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
}
step "eight adds of 60 MB at once" add_parallel
peak="$(awk '/VmHWM/ { print $2 }' "/proc/$app_pid/status")"
rss_after="$(awk '/VmRSS/ { print $2 }' "/proc/$app_pid/status")"
entries="$("$tavelo" list 2>/dev/null | wc -l)"
printf '   resident memory: %d MB before, peak %d MB, %d MB after; %d entries, %d adds failed\n' \
  "$((rss_before / 1024))" "$((peak / 1024))" "$((rss_after / 1024))" "$entries" "$failed"
stop_tavelo
