#!/usr/bin/env bash
# Bytes written to disk per capture, and resident memory, of the real
# program holding N texts of 100-500 characters, beside CopyQ holding the
# same number (both under one private Xvfb, both seeing the same copies).
#
#   N=10000 COPIES=20 bench/capture_disk_writes.sh [BUILD_DIR]
#
# Written bytes are /proc/PID/io write_bytes (what reached the block layer)
# and wchar (what was handed to write()), summed over CopyQ's processes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
n="${N:-10000}"
copies="${COPIES:-20}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
# shellcheck source=bench/copyq_peer.sh
source "$root/bench/copyq_peer.sh"

io_of() { # sums a field of /proc/PID/io over the pids given
  local field=$1; shift
  local total=0
  for pid in "$@"; do
    total=$((total + $(awk -v f="$field:" '$1 == f { print $2 }' "/proc/$pid/io")))
  done
  echo "$total"
}

"$build/bench/tavelo_seed" --dir "$work/data" --texts "$n" --images 0 >/dev/null
TAVELO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" \
  "$build/native_host/tavelo" --no-drag-out >"$work/log" 2>&1 &
app_pid=$!
xdotool search --sync --onlyvisible --name '^Tavelo$' >/dev/null

start_copyq
cq config maxitems "$((n + copies + 10))" >/dev/null
cq enable >/dev/null 2>&1 || true
cq eval "var t=''; while (t.length < 500) t += 'lorem ipsum dolor sit amet ';
for (var i=0;i<$n;i++) add('record ' + i + ' ' + t.substr(0, 100 + (i * 7919) % 401));" >/dev/null
sleep 8 # the first start moves an earlier layout; CopyQ saves its tab later
cq_pids=("$cq_pid" $(pgrep -P "$cq_pid" || true))

echo "records: $n; CopyQ holds $(cq count)"
before_t_wb=$(io_of write_bytes "$app_pid"); before_t_wc=$(io_of wchar "$app_pid")
before_c_wb=$(io_of write_bytes "${cq_pids[@]}"); before_c_wc=$(io_of wchar "${cq_pids[@]}")
for i in $(seq "$copies"); do
  printf 'copied text %s %s' "$i" "$(head -c 150 /dev/urandom | base64 -w0)" | xclip -selection clipboard -i
  sleep 0.5
done
sleep "${SETTLE:-30}" # past both programs' save delays
after_t_wb=$(io_of write_bytes "$app_pid"); after_t_wc=$(io_of wchar "$app_pid")
after_c_wb=$(io_of write_bytes "${cq_pids[@]}"); after_c_wc=$(io_of wchar "${cq_pids[@]}")

echo "after the copies CopyQ holds $(cq count); Tavelo's log: $(grep -c . "$work/log" || true) lines"
per() { echo $(( ($2 - $1) / copies )); }
echo "Tavelo per capture: write_bytes $(per "$before_t_wb" "$after_t_wb") B, wchar $(per "$before_t_wc" "$after_t_wc") B"
echo "CopyQ  per capture: write_bytes $(per "$before_c_wb" "$after_c_wb") B, wchar $(per "$before_c_wc" "$after_c_wc") B"
echo "resident: Tavelo $(rss_of "$app_pid") kB, CopyQ $(rss_of "${cq_pids[@]}") kB (all its processes)"
