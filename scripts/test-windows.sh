#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/build-windows.sh) and runs the tests under
# Wine on a virtual X display. Wine's prefix lives in the build tree, so a run touches nothing
# outside it; the first start creates it without asking anything.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS_DIR:-$here/build-windows}
"$here/scripts/build-windows.sh"

export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
# No prompts to fetch the .NET and HTML engines: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Everything runs on one virtual display: the prefix's creation, then the tests, which wait
# for the prefix's server to go before they end.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init >/dev/null 2>&1
        # One virtual desktop for every window: Wine then needs no window manager, and showing
        # and hiding a window waits for none.
        wine reg add "HKCU\Software\Wine\Explorer" /v Desktop /d Default /f >/dev/null 2>&1
        wine reg add "HKCU\Software\Wine\Explorer\Desktops" /v Default /d 1280x1024 /f \
            >/dev/null 2>&1
        wineserver --wait
    fi
    # Debian keeps the fonts of Wine where its Wine does not look for them; the font of the
    # dialogs, "MS Sans Serif", is one of them.
    cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    status=0
    ctest --test-dir "$1" --output-on-failure --timeout 600 || status=$?
    wineserver --kill || true
    exit $status
' _ "$build"
