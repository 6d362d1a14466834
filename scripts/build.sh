#!/usr/bin/env bash
# Configures and builds the whole tree (program, library, tests, benchmarks) into build/.
# PATCHDRIVER_WERROR=ON makes warnings errors, as CI does.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
type=${BUILD_TYPE:-RelWithDebInfo}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="$type" \
    -DPATCHDRIVER_WERROR="${PATCHDRIVER_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"
