#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang into build-fuzz/ and runs each for
# FUZZ_SECONDS (default 30) from its seed corpus in the tree, printing how many inputs it ran.
# New inputs go to a scratch corpus, never into the tree; a failing input is kept and named.
# Name targets to run only those (profile, feed, command_line, http). Longer runs: tests/fuzz/README.md.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
cmake -S "$here/tests/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DPATCHDRIVER_WERROR="${PATCHDRIVER_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for target in "${@:-profile feed command_line http}"; do
    for t in $target; do
        mkdir -p "$scratch/$t" "$build/crashes"
        log=$scratch/$t.log
        if "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$build/crashes/$t-" "$scratch/$t" "$here/tests/fuzz/corpus/$t" \
            >"$log" 2>&1; then
            runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 executions in \2 s/p' "$log")
            echo "fuzz_$t: ${runs:-? executions} ok"
        else
            failed=1
            echo "fuzz_$t: FAILED"
            tail -n 60 "$log"
        fi
    done
done
exit $failed
