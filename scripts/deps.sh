#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need, skipping those already there.
# Runs apt-get as root, through sudo otherwise. `deps.sh windows` installs what the Windows build
# and its tests need instead: the mingw-w64 cross-compilers of both widths (POSIX threads, for
# GoogleTest), GoogleTest's sources, libgcrypt for the library's Ed25519, Wine of both widths
# with its fonts on a virtual X display, Python for the icon and (with OpenSSL's tool for its
# certificates) the https servers the Windows client's test talks to, zip. 32-bit Wine is Debian's i386 architecture, added here when missing;
# its libraries may pull same-version upgrades of the 64-bit ones.
set -euo pipefail

if [ "${1:-}" = windows ]; then
    packages=(
        cmake make
        g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
        googletest
        libgcrypt-mingw-w64-dev
        openssl python3
        wine wine64 wine32:i386 fonts-wine
        xvfb xauth
        zip
    )
else
    packages=(
        cmake g++ make pkg-config
        clang libclang-rt-14-dev
        qt6-base-dev libgl-dev
        libgtest-dev libgmock-dev
        libssl-dev libgnutls28-dev nettle-dev
        fonts-dejavu-core
        xvfb xauth tinyproxy curl
    )
fi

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
if [ "${1:-}" = windows ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
