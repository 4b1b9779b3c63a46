#!/usr/bin/env bash
# Whole-process times of the command line with 10,000 stored records, from
# exec to exit (hyperfine), beside CopyQ's own command line on the same
# history size: `tavelo list --limit 20` and `tavelo toggle` against the
# running program, and `tavelo list --limit 20` with no program running (the
# stored history read directly). The target is under 50 ms each.
#
#   bench/command_line_time.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
records="${2:-10000}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
# shellcheck source=bench/copyq_peer.sh
source "$root/bench/copyq_peer.sh"
tavelo="$build/native_host/tavelo"

"$build/bench/tavelo_seed" --dir "$work/data" --texts "$records" --mixed >/dev/null
export TAVELO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"

echo "== no program running: the stored history read directly"
hyperfine -N --warmup 3 --runs 30 "$tavelo list --limit 20"

"$tavelo" --no-drag-out &
app_pid=$!
for _ in $(seq 300); do "$tavelo" hide >/dev/null 2>&1 && break; sleep 0.1; done
"$tavelo" list --limit 1 >/dev/null

# CopyQ, headless and private on the same display, with as many items.
start_copyq
cq config maxitems $((records + 100)) >/dev/null
cq eval "for (var i=0;i<$records;i++) add('text ' + i)" >/dev/null
copyq_cmd="env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=$cqhome copyq"

echo "== the running program (CopyQ: its 20 newest items, and its toggle)"
hyperfine -N --warmup 3 --runs 30 \
  "$tavelo list --limit 20" \
  "$tavelo toggle" \
  "$copyq_cmd read $(seq -s ' ' 0 19)" \
  "$copyq_cmd toggle"

stop_copyq
