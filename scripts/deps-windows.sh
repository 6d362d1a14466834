#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need, skipping those already
# there: the mingw-w64 cross-compiler (POSIX threads, for GoogleTest), GoogleTest's sources,
# Wine with its fonts on a virtual X display, Python for the icon, zip for the package.
set -euo pipefail

packages=(
    cmake make
    g++-mingw-w64-x86-64-posix
    googletest
    python3
    wine wine64 fonts-wine
    xvfb xauth
    zip
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
