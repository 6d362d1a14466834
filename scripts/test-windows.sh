#!/usr/bin/env bash
# Builds the Windows program and its tests for both widths (scripts/build-windows.sh) and runs
# both suites under Wine on a virtual X display. Wine's prefix lives in the build tree, so a run
# touches nothing outside it; the first start creates it without asking anything.
#
# One 64-bit prefix runs both widths (its 32-bit half runs the x86 suite): build-windows/wine.
# WINE_PREFIXES=split gives the x86 suite a 32-bit prefix of its own (build-windows/wine32)
# instead, which was measured to be the slower way on a fresh tree (README, Windows).
# WINDOWS_WIDTHS="x64" (or "x86") runs one width.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS_DIR:-$here/build-windows}
widths=${WINDOWS_WIDTHS:-x86 x64}
export WINDOWS_WIDTHS=$widths
"$here/scripts/build-windows.sh"

export WINEDEBUG=-all
# No prompts to fetch the .NET and HTML engines: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Everything runs on one virtual display: each prefix's creation, then the tests, which wait for
# the prefix's server to go before they end.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    build=$1 split=$2
    shift 2
    prepare() { # prefix arch
        export WINEPREFIX=$1 WINEARCH=$2
        # A 64-bit prefix made before the 32-bit Wine was installed has no 32-bit system
        # folder, and every 32-bit program then fails to load kernel32: make it again.
        if [ "$WINEARCH" = win64 ] && [ -f "$WINEPREFIX/system.reg" ] &&
            [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
            rm -rf "$WINEPREFIX"
        fi
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot --init >/dev/null 2>&1
            # One virtual desktop for every window: Wine then needs no window manager, and
            # showing and hiding a window waits for none.
            wine reg add "HKCU\Software\Wine\Explorer" /v Desktop /d Default /f >/dev/null 2>&1
            wine reg add "HKCU\Software\Wine\Explorer\Desktops" /v Default /d 1280x1024 /f \
                >/dev/null 2>&1
            wineserver --wait
        fi
        # Debian keeps the fonts of Wine where its Wine does not look for them; the font of the
        # dialogs, "MS Sans Serif", is one of them. Without it the form cuts its labels.
        cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    }
    status=0
    for width in "$@"; do
        if [ "$width" = x86 ] && [ "$split" = split ]; then
            prepare "$build/wine32" win32
        else
            prepare "$build/wine" win64
        fi
        echo "== $width suite under Wine ($WINEPREFIX)"
        ctest --test-dir "$build/$width" --output-on-failure --timeout 600 || status=$?
        wineserver --kill || true
        wineserver --wait || true
    done
    exit $status
' _ "$build" "${WINE_PREFIXES:-shared}" $widths
