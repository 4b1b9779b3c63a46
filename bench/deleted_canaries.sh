#!/usr/bin/env bash
# What a delete leaves readable, Tavelo beside CopyQ in one run under a
# private Xvfb: each keeps 100 distinct canary texts, then deletes them one
# by one through its command line; 1 s and 10 s after the last delete,
# every file of its data folder is searched byte for byte for the canaries.
#
#   bench/deleted_canaries.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
# shellcheck source=bench/tavelo_window.sh
source "$root/bench/tavelo_window.sh"
# shellcheck source=bench/copyq_peer.sh
source "$root/bench/copyq_peer.sh"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"

count=100
for i in $(seq "$count"); do echo "canary-$i-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"; done >"$work/canaries"

# How many canaries any file under the folder still holds.
readable() {
  local found=0
  while read -r canary; do
    if grep -rqaF -- "$canary" "$1"; then found=$((found + 1)); fi
  done <"$work/canaries"
  echo "$found"
}

start_tavelo canaries
while read -r canary; do printf '%s' "$canary" | "$tavelo" add >/dev/null; done <"$work/canaries"
sleep 2
echo "Tavelo: $(readable "$TAVELO_DATA_DIR") of $count canaries readable before the delete"
for _ in $(seq "$count"); do "$tavelo" delete 0 >/dev/null; done
sleep 1
tavelo_1s="$(readable "$TAVELO_DATA_DIR")"
sleep 9
tavelo_10s="$(readable "$TAVELO_DATA_DIR")"
stop_tavelo

start_copyq
while read -r canary; do cq add "$canary" >/dev/null; done <"$work/canaries"
sleep 5 # CopyQ saves a while after a change
echo "CopyQ:  $(readable "$cqhome") of $count canaries readable before the delete"
for _ in $(seq "$count"); do cq remove 0 >/dev/null; done
sleep 1
copyq_1s="$(readable "$cqhome")"
sleep 9
copyq_10s="$(readable "$cqhome")"
stop_copyq

printf 'readable after deleting all %d:   1 s later   10 s later\n' "$count"
printf '  Tavelo                          %5d       %5d\n' "$tavelo_1s" "$tavelo_10s"
printf '  CopyQ                           %5d       %5d\n' "$copyq_1s" "$copyq_10s"
