# Sourced (after scripts/private_xvfb.sh) by the scripts that measure Tavelo
# beside CopyQ: a CopyQ server with a private home on the same display, so
# the user's own CopyQ and its settings are untouched, and the resident
# memory of a set of processes.
cqhome="$work/copyq"
mkdir -p "$cqhome"
cq() { env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$cqhome" copyq "$@"; }
cq_pid=""

# Starts the server; it is stopped on exit, before the display goes.
start_copyq() {
  cq >/dev/null 2>&1 &
  cq_pid=$!
  trap 'stop_copyq; cleanup' EXIT
  sleep 3
}
stop_copyq() {
  [ -n "$cq_pid" ] || return 0
  cq exit >/dev/null 2>&1 || true
  wait "$cq_pid" 2>/dev/null || true
  cq_pid=""
}

rss_of() { # kB, summed over the pids given
  local total=0
  for pid in "$@"; do total=$((total + $(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"))); done
  echo "$total"
}
