#!/usr/bin/env bash
# Cross-builds the Windows program and its tests into build-windows/ with Debian's mingw-w64
# compilers (installing what is missing), and leaves build-windows/PatchDriver-windows.zip with
# PatchDriver.exe, its help page and the README's Windows section. PATCHDRIVER_WERROR=ON makes
# warnings errors, as CI does.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS_DIR:-$here/build-windows}
type=${BUILD_TYPE:-RelWithDebInfo}
"$here/scripts/deps.sh" windows
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE="$type" -DPATCHDRIVER_WERROR="${PATCHDRIVER_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"

# The zip: the program, its help page beside it, and how to run it.
stage="$build/zip/PatchDriver"
rm -rf "$build/zip" "$build/PatchDriver-windows.zip"
mkdir -p "$stage"
cp "$build/bin/PatchDriver.exe" "$build/bin/PatchDriver.html" "$stage/"
sed -n '/^## Windows/,/^## [^W]/p' "$here/README.md" | sed '$d' > "$stage/README-Windows.md"
(cd "$build/zip" && zip -qr "$build/PatchDriver-windows.zip" PatchDriver)
echo "$build/PatchDriver-windows.zip"
