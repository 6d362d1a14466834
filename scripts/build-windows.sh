#!/usr/bin/env bash
# Cross-builds the Windows program, our NorvPatch.dll and their tests with Debian's mingw-w64
# compilers (installing what is missing) for both widths: 32-bit into build-windows/x86, 64-bit
# into build-windows/x64. Then leaves one zip, build-windows/PatchDriver-windows.zip:
# PatchDriver/x86/ and PatchDriver/x64/, each a whole program folder as the build made it in
# <width>/package (PatchDriver.exe, NorvPatch.dll, the keys it trusts, the help page, the demo
# feed and the settings a first start finds), beside the README for Windows users.
# PATCHDRIVER_WERROR=ON makes warnings errors, as CI does; WINDOWS_WIDTHS="x64" (or "x86") builds
# one width and packs no zip.
#
# The demo feed is signed, so that it can be served over plain http too, with the package's key:
# made once per build tree in build-windows/package-key/ by norvpatch-sign, a Linux tool, taken
# from the Linux build (BUILD_DIR, ./build; built there when missing). The private half stays
# there; the zip holds only the public one, as norvpatch-trusted-keys.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS_DIR:-$here/build-windows}
type=${BUILD_TYPE:-RelWithDebInfo}
widths=${WINDOWS_WIDTHS:-x86 x64}
jobs=${JOBS:-$(nproc)}
"$here/scripts/deps.sh" windows

sign=${BUILD_DIR:-$here/build}/bin/norvpatch-sign
if [ ! -x "$sign" ]; then
    echo "== norvpatch-sign (Linux): ${BUILD_DIR:-$here/build}"
    "$here/scripts/deps.sh"
    cmake -S "$here" -B "${BUILD_DIR:-$here/build}" -DCMAKE_BUILD_TYPE="$type" >/dev/null
    cmake --build "${BUILD_DIR:-$here/build}" -j "$jobs" --target norvpatch-sign
fi
keys="$build/package-key"
if [ ! -f "$keys/norvpatch-trusted-keys.txt" ]; then
    mkdir -p "$keys"
    "$sign" keygen "$keys/signing-key.pem" "$keys/norvpatch-trusted-keys.txt"
fi

for width in $widths; do
    case $width in
        x86) arch=i686 ;;
        x64) arch=x86_64 ;;
        *) echo "unknown width $width (x86 or x64)" >&2; exit 2 ;;
    esac
    echo "== $width ($arch): $build/$width"
    cmake -S "$here" -B "$build/$width" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-$arch.cmake" \
        -DCMAKE_BUILD_TYPE="$type" -DPATCHDRIVER_WERROR="${PATCHDRIVER_WERROR:-OFF}" \
        -DNORVPATCH_SIGN_TOOL="$sign" -DNORVPATCH_PACKAGE_KEY="$keys/signing-key.pem" \
        -DNORVPATCH_TRUSTED_KEYS="$keys/norvpatch-trusted-keys.txt" >/dev/null
    cmake --build "$build/$width" -j "$jobs"
done
[ "$widths" = "x86 x64" ] || exit 0

# The zip: each width's program folder, and how to choose and run them.
stage="$build/zip/PatchDriver"
rm -rf "$build/zip" "$build/PatchDriver-windows.zip"
mkdir -p "$stage"
for width in x86 x64; do
    if [ ! -f "$build/$width/package/NorvPatch.dll" ]; then
        echo "$build/$width/package has no NorvPatch.dll: no zip" >&2
        exit 1
    fi
    cp -r "$build/$width/package" "$stage/$width"
done
# Notepad of older systems shows a file with bare line feeds as one line.
sed 's/$/\r/' "$here/res/windows/README.txt" > "$stage/README.txt"
(cd "$build/zip" && zip -qr "$build/PatchDriver-windows.zip" PatchDriver)
echo "$build/PatchDriver-windows.zip"
