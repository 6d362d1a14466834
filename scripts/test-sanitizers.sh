#!/usr/bin/env bash
# Builds with clang's sanitizers and runs the tests on them; any report fails the run:
#   address    AddressSanitizer, UndefinedBehaviorSanitizer and leak checks; the whole suite
#              (build-asan/, the benchmarks left out)
#   thread     ThreadSanitizer; the patch library's tests, norvpatch_test and
#              norvpatch_headless_test (build-tsan/)
# With no argument it does both. Suppressions, each with its reason: scripts/sanitizers/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
supp=$here/scripts/sanitizers
export QT_QPA_PLATFORM=offscreen

configure() { # build-dir sanitizers
    cmake -S "$here" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DPATCHDRIVER_SANITIZE="$2" -DPATCHDRIVER_BENCH=OFF \
        -DPATCHDRIVER_WERROR="${PATCHDRIVER_WERROR:-OFF}" >/dev/null
}

address() {
    local build=${ASAN_BUILD_DIR:-$here/build-asan}
    configure "$build" address,undefined
    cmake --build "$build" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1 \
    LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
}

thread() {
    local build=${TSAN_BUILD_DIR:-$here/build-tsan}
    configure "$build" thread
    cmake --build "$build" -j "$jobs" --target norvpatch_test norvpatch_headless_test
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp \
        ctest --test-dir "$build" --output-on-failure --timeout 600 -R '^norvpatch_(headless_)?test$'
}

for which in "${@:-address thread}"; do
    for w in $which; do
        case $w in
        address | thread) "$w" ;;
        *) echo "usage: $0 [address] [thread]" >&2; exit 2 ;;
        esac
    done
done
