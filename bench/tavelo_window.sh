# Sourced (after scripts/private_xvfb.sh) by the scripts that ping Tavelo's
# window with ui_stall_probe: the program on a data folder of its own on the
# private display, and the probe's result.
tavelo="$build/native_host/tavelo"
probe="$build/bench/ui_stall_probe"
export XDG_CONFIG_HOME="$work/config"
app_pid=""

# start_tavelo NAME: starts the program with the data folder and log named
# after NAME (exported, so that commands reach the same data) and waits for
# its window; sets app_pid and wid.
start_tavelo() {
  export TAVELO_DATA_DIR="$work/data-$1"
  "$tavelo" --no-drag-out >"$work/tavelo-$1.log" 2>&1 &
  app_pid=$!
  wid="$(xdotool search --sync --onlyvisible --name '^Tavelo$' | head -n1)"
}

stop_tavelo() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# The longest unanswered ping of one line of the probe's output.
longest_ms() { sed 's/.*longest_ms=\([0-9.]*\).*/\1/'; }
