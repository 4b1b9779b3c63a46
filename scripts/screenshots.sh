#!/usr/bin/env bash
# Screenshots of the main window in the dark and the light appearance, under
# a private Xvfb, with a seeded history of mixed entries.
#
#   scripts/screenshots.sh [OUT_DIR]      (default: docs/screenshots)
#
# BUILD_DIR selects the build (default: build). Needs Xvfb, xdotool and
# ImageMagick's import.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-$root/docs/screenshots}" && cd "${1:-$root/docs/screenshots}" && pwd)"
tavelo="$build/native_host/tavelo"
seed="$build/bench/tavelo_seed"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$tavelo" ] && [ -x "$seed" ] || { echo "build tavelo and tavelo_seed first ($build)" >&2; exit 1; }

# shellcheck source=scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"

shoot() { # appearance, seed options...
  local name="$1"; shift
  local data="$work/$name"
  "$seed" --dir "$data" --texts 30 --images 6 --mixed "$@" >/dev/null
  TAVELO_DATA_DIR="$data" XDG_CONFIG_HOME="$work/config" \
    "$tavelo" --no-drag-out >"$work/$name.log" 2>&1 &
  app_pid=$!
  local wid
  wid="$(xdotool search --sync --onlyvisible --name '^Tavelo$' | head -n1)"
  sleep 3 # the history loads, the images decode
  import -window "$wid" "$out/window-$name.png"
  xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 800
  sleep 2
  import -window "$wid" "$out/window-$name-wide.png"
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

shoot dark
shoot light --light
echo "screenshots in $out:"
ls -1 "$out"
