#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang (the core with AddressSanitizer and
# UndefinedBehaviorSanitizer) into ${FUZZ_BUILD_DIR:-build-fuzz} and runs each for
# ${FUZZ_SECONDS:-60} seconds from its seed corpus in fuzz/corpus/<name>. A crash, a hang
# (an input that runs longer than ${FUZZ_TIMEOUT:-10} s), a memory fault or undefined behaviour
# fails the run; the input that did it is kept in the build folder and named on the way out.
#   FUZZ_TARGETS="decode dates"  run only these
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-10}
targets=${FUZZ_TARGETS:-inifile decode dates report numberbox}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="-O1 -g1" -DQUILLON_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' $targets)

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tools/sanitizer/lsan.supp:print_suppressions=0}
failed=()
for name in $targets; do
    # The runs grow a corpus of their own; the seeds in the tree stay as they are.
    work="$build/corpus/$name"
    artifacts="$build/artifacts/$name/"
    mkdir -p "$work" "$artifacts"
    seeds=("fuzz/corpus/$name")
    # The shipped templates are seeds of the template loader too.
    [ "$name" = report ] && seeds+=(install/Reports)
    echo "fuzz_$name: ${seconds}s"
    if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout="$timeout" \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$work" "${seeds[@]}" >"$build/fuzz_$name.log" 2>&1; then
        tail -n 60 "$build/fuzz_$name.log" >&2
        echo "fuzz_$name FAILED; the input is in $artifacts" >&2
        failed+=("$name")
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE' \
            "$build/fuzz_$name.log" | sed "s/^/  /" || true
    fi
done
if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing: every target ran ${seconds}s without a finding"
