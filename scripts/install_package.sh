#!/usr/bin/env bash
# Builds the Debian package and installs it on this machine with apt (as
# root, as CI does on a fresh Debian 12), then checks the installed program:
# it starts, its desktop entry and metainfo are valid, and every library it
# loads is found.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deb="$("$root/scripts/package.sh" | tail -n 1)"
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
test "$(command -v tavelo)" = /usr/bin/tavelo
tavelo --version
desktop-file-validate /usr/share/applications/tavelo.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.morvane.Tavelo.metainfo.xml
for file in /usr/bin/tavelo /usr/lib/tavelo/*.so; do
    if ldd "$file" | grep -q "not found"; then
        echo "$file: a library is missing" >&2
        exit 1
    fi
done
# Without a running program, the command line reads the (empty) history.
TAVELO_DATA_DIR="$(mktemp -d)" tavelo list
echo "tavelo $(dpkg-query -W -f '${Version}' tavelo) is installed"
