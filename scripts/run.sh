#!/usr/bin/env bash
# Installs what is missing, builds, and opens the driver ready to use on the demo feed.
# The first time (no settings file beside the built program yet) it writes one that points the
# driver at the demo directory server built into the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/deps.sh"
"$here/scripts/build.sh"

ini="$build/bin/PatchDriver.ini"
if [ ! -e "$ini" ]; then
    cat > "$ini" <<INI
[ApplicationInfo]
ProductName=NorvDemo
DisplayName=Norv Demo
PatchFolder=$build/patches
CurrentVersion=1.0
DirectoryServer1=$build/demo-feed
INI
    echo "Wrote $ini for the demo feed."
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "No display: run it under Xvfb, e.g.  xvfb-run -a $0" >&2
    exit 1
fi
exec "$build/bin/PatchDriver" "$@"
