#!/usr/bin/env bash
# Resident memory (VmRSS) of the real program beside CopyQ (all its
# processes), both holding the same texts of 100-500 characters, under one
# private Xvfb:
#   - Tavelo at 0 and 10,000 texts (the program's cap), a few seconds after
#     its window is up, and CopyQ at 0 and 10,000 texts (its own cap per tab);
#   - 100,000 texts in the harness history_memory (the program's store, views,
#     list model and home screen in a window, without the cap), at 0 and
#     100,000, before and after a search;
#   - the program with 10,000 texts and 300 images after scrolling the grid
#     through all of them (decoded images at their peak).
#
#   bench/resident_memory.sh [BUILD_DIR]
#
# Per record is (RSS at N - RSS at 0) / N.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
# shellcheck source=bench/copyq_peer.sh
source "$root/bench/copyq_peer.sh"

mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
per_record() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.0f B", (b - a) * 1024 / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The same texts for both programs.
seed() { # DIR N [more tavelo_seed options]
  local dir=$1 n=$2; shift 2
  "$build/bench/tavelo_seed" --dir "$dir" --texts "$n" --images 0 --lengths 100-500 "$@" >/dev/null 2>&1
}
seed "$work/t0" 0
seed "$work/t10k" 10000 --texts-file "$work/texts10k.json"
seed "$work/t100k" 100000

start_tavelo() { # DATA_DIR: starts the program, waits for its window and its load
  TAVELO_DATA_DIR="$1" XDG_CONFIG_HOME="$work/config" \
    "$build/native_host/tavelo" --no-drag-out >>"$work/log" 2>&1 &
  app_pid=$!
  wid="$(xdotool search --sync --onlyvisible --name '^Tavelo$' | head -n1)"
  xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 800
  sleep "${SETTLE:-5}"
}
stop_tavelo() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

start_tavelo "$work/t0"; tavelo0=$(rss_of "$app_pid"); stop_tavelo
start_tavelo "$work/t10k"; tavelo10k=$(rss_of "$app_pid"); stop_tavelo

start_copyq
cq config maxitems 10000 >/dev/null # its largest
cq_rss() { rss_of "$cq_pid" $(pgrep -P "$cq_pid" || true); }
cq_add() { # FILE FROM: adds its texts from index FROM on, the last first (so the first ends on top)
  cq eval "var f = new File('$1'); f.openReadOnly(); var t = JSON.parse(str(f.readAll())); f.close();
for (var i = t.length - 1; i >= $2; i -= 500) add.apply(this, t.slice(Math.max($2, i - 499), i + 1).reverse());" >/dev/null
  sleep 8 # its save and its list settle
}
copyq0=$(cq_rss)
cq_add "$work/texts10k.json" 0
copyq10k_count=$(cq count); copyq10k=$(cq_rss)
stop_copyq

read -r _ _ _ h0 _ h0s <<<"$("$build/bench/history_memory" "$work/t0" 2>/dev/null)"
read -r _ h100k_count _ h100k _ h100ks <<<"$("$build/bench/history_memory" "$work/t100k" 2>/dev/null)"

echo "Tavelo, 0 texts:       $(mb "$tavelo0")"
echo "Tavelo, 10,000 texts:  $(mb "$tavelo10k")  ($(per_record "$tavelo0" "$tavelo10k" 10000) per record)"
echo "CopyQ,  0 texts:       $(mb "$copyq0")"
echo "CopyQ,  $copyq10k_count texts:  $(mb "$copyq10k")  ($(per_record "$copyq0" "$copyq10k" 10000) per record)"
echo "Tavelo / CopyQ: $(ratio "$tavelo0" "$copyq0") at 0, $(ratio "$tavelo10k" "$copyq10k") at 10,000"
echo "harness, 0 texts:       $(mb "$h0") (after a search $(mb "$h0s"))"
echo "harness, $h100k_count texts: $(mb "$h100k") (after a search $(mb "$h100ks"));" \
  "per record $(per_record "$h0" "$h100k" 100000) ($(per_record "$h0s" "$h100ks" 100000) after a search)"
echo "(CopyQ keeps at most 10,000 items in a tab: no figure at 100,000)"

# 10,000 texts and 300 images: wheel down over the grid in bursts until the
# end, letting images decode.
"$build/bench/tavelo_seed" --dir "$work/mixed" --texts 10000 --images 300 --image-size 1600x1000 --mixed >/dev/null 2>&1
start_tavelo "$work/mixed"
echo "with 300 images, after start:     $(mb "$(rss_of "$app_pid")")"
xdotool mousemove --window "$wid" 800 400
for _ in $(seq 60); do
  xdotool click --repeat 80 --delay 4 5
  sleep 0.2
done
sleep 3
echo "with 300 images, after scrolling: $(mb "$(rss_of "$app_pid")") (peak $(mb "$(awk '/^VmHWM/ { print $2 }' "/proc/$app_pid/status")"))"
# SHOT=file.png keeps a picture of where the scrolling ended.
[ -n "${SHOT:-}" ] && import -window "$wid" "$SHOT"
exit 0
