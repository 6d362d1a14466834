#!/usr/bin/env bash
# Cross-builds the Windows program and its tests with Debian's mingw-w64 compilers (installing
# what is missing) for both widths: 32-bit into build-windows/x86, 64-bit into build-windows/x64.
# Then leaves one zip, build-windows/PatchDriver-windows.zip: PatchDriver/x86/ and
# PatchDriver/x64/, each a whole program folder (PatchDriver.exe and its help page), beside the
# README for Windows users. PATCHDRIVER_WERROR=ON makes warnings errors, as CI does;
# WINDOWS_WIDTHS="x64" (or "x86") builds one width and packs no zip.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS_DIR:-$here/build-windows}
type=${BUILD_TYPE:-RelWithDebInfo}
widths=${WINDOWS_WIDTHS:-x86 x64}
jobs=${JOBS:-$(nproc)}
"$here/scripts/deps.sh" windows

for width in $widths; do
    case $width in
        x86) arch=i686 ;;
        x64) arch=x86_64 ;;
        *) echo "unknown width $width (x86 or x64)" >&2; exit 2 ;;
    esac
    echo "== $width ($arch): $build/$width"
    cmake -S "$here" -B "$build/$width" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-$arch.cmake" \
        -DCMAKE_BUILD_TYPE="$type" -DPATCHDRIVER_WERROR="${PATCHDRIVER_WERROR:-OFF}" >/dev/null
    cmake --build "$build/$width" -j "$jobs"
done
[ "$widths" = "x86 x64" ] || exit 0

# The zip: each width's program with its help page beside it, and how to choose and run them.
stage="$build/zip/PatchDriver"
rm -rf "$build/zip" "$build/PatchDriver-windows.zip"
for width in x86 x64; do
    mkdir -p "$stage/$width"
    cp "$build/$width/bin/PatchDriver.exe" "$build/$width/bin/PatchDriver.html" "$stage/$width/"
done
# Without the debugging information, which a user has no use for: under half the size.
i686-w64-mingw32-strip --strip-debug "$stage/x86/PatchDriver.exe"
x86_64-w64-mingw32-strip --strip-debug "$stage/x64/PatchDriver.exe"
# Notepad of older systems shows a file with bare line feeds as one line.
sed 's/$/\r/' "$here/res/windows/README.txt" > "$stage/README.txt"
(cd "$build/zip" && zip -qr "$build/PatchDriver-windows.zip" PatchDriver)
echo "$build/PatchDriver-windows.zip"
