#!/usr/bin/env bash
# Copies recorded on Wayland with the windows hidden: Tavelo (natively on
# Wayland) and CopyQ side by side under a private headless sway; wl-copy
# copies COUNT different texts at RATE a second; each program's history is
# then counted.
#
#   bench/wayland_burst.sh [BUILD_DIR] [COUNT] [RATE]
#
# Needs sway and wl-clipboard (scripts/packages.txt) and CopyQ
# (`apt-get install copyq`, run with a private HOME). As root, sway runs as
# the user nobody.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
count="${2:-200}"
rate="${3:-20}"
work="$(mktemp -d)"
swayrun="$(mktemp -d)"
chmod 711 "$work"
pids=()
cleanup() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/copyq-home" XDG_RUNTIME_DIR="$work/run" copyq exit \
    >/dev/null 2>&1 || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" "$swayrun" 2>/dev/null || true
}
trap cleanup EXIT

: >"$work/sway.config"
chmod 644 "$work/sway.config"
chmod 700 "$swayrun"
sway_env=(env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$swayrun" WLR_BACKENDS=headless WLR_RENDERER=pixman
  WLR_LIBINPUT_NO_DEVICES=1)
if [[ $(id -u) -eq 0 ]]; then
  chown nobody:nogroup "$swayrun"
  "${sway_env[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c "$work/sway.config" \
    >/dev/null 2>&1 &
else
  "${sway_env[@]}" sway -c "$work/sway.config" >/dev/null 2>&1 &
fi
pids+=($!)
for _ in $(seq 100); do [[ -S "$swayrun/wayland-1" ]] && break; sleep 0.1; done
export WAYLAND_DISPLAY="$swayrun/wayland-1" QT_QPA_PLATFORM=wayland
unset DISPLAY
mkdir -p "$work/run" "$work/copyq-home"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
tavelo() { TAVELO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" "$build/native_host/tavelo" "$@"; }
cq() { env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/copyq-home" copyq "$@"; }

tavelo >"$work/tavelo.log" 2>&1 &
pids+=($!)
cq >"$work/copyq.log" 2>&1 &
pids+=($!)
sleep 4
tavelo hide >/dev/null
cq hide >/dev/null 2>&1 || true
cq config maxitems 100000 >/dev/null
sleep 1
tavelo_before="$(tavelo list --limit 100000 | wc -l)"
copyq_before="$(cq count)"

interval="$(awk -v r="$rate" 'BEGIN { printf "%.4f", 1 / r }')"
start="$(date +%s.%N)"
for i in $(seq "$count"); do
  wl-copy "burst $i $start"
  due="$(awk -v s="$start" -v i="$i" -v d="$interval" 'BEGIN { printf "%.4f", s + i * d }')"
  left="$(awk -v due="$due" -v now="$(date +%s.%N)" 'BEGIN { x = due - now; printf "%.4f", (x > 0 ? x : 0) }')"
  sleep "$left"
done
sleep 3
tavelo_got=$(($(tavelo list --limit 100000 | wc -l) - tavelo_before))
copyq_got=$(($(cq count) - copyq_before))
echo "copies: $count at $rate a second, windows hidden, sway $(sway --version | awk '{print $3}')"
echo "Tavelo recorded: $tavelo_got of $count"
echo "CopyQ recorded:  $copyq_got of $count"
