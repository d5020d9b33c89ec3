#!/usr/bin/env bash
# A fuzzing campaign: builds the libFuzzer programs (clang, with AddressSanitizer and UBSan) into a build
# folder of their own and runs the named targets side by side, each on one core for the given time, from a
# working corpus (in the build folder) that starts with the target's seed corpus in the tree. Then, per
# target: the runs, the coverage (edges and features) and the working corpus's size. A target that broke
# a promise leaves its input as crash-* or timeout-* beside its log, and the script exits with 1.
#
#   bench/fuzz.sh [--minutes N] [--merge] [--build DIR] TARGET...
#     TARGET    http_answer (the token answer's parser), listener_request (the listener's request
#               handling), html_text (DrawHtmlText); all three when none is named
#     --minutes the time of each target (default 30)
#     --merge   afterwards, the inputs that add coverage go into the seed corpus in the tree, which the
#               suite replays
#     --build   the build folder (default build-fuzz)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes=30 merge=false build="$root/build-fuzz" targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --merge) merge=true; shift ;;
    --build) build="$2"; shift 2 ;;
    *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=(http_answer listener_request html_text)

seed_corpus() {
    case "$1" in
    http_answer) echo "$root/tests/platform/fuzz/http-answer" ;;
    listener_request) echo "$root/tests/auth/fuzz/listener-request" ;;
    html_text) echo "$root/tests/controls/fuzz/html-text" ;;
    *) echo "unknown target $1" >&2; exit 2 ;;
    esac
}

"$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORMA_SANITIZE=address,undefined -DORMA_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" --target orma_tests_fuzz

work="$build/fuzz-campaign"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$work/$target/corpus"
    program=$(find "$build/tests" -name "orma-fuzz-$target" -type f | head -1)
    # No leak checks: a report would end the run at the first input that keeps memory, and Qt keeps
    # caches on purpose.
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$program" -max_total_time=$((minutes * 60)) \
        -print_final_stats=1 -artifact_prefix="$work/$target/" -timeout=10 -detect_leaks=0 \
        "$work/$target/corpus" "$(seed_corpus "$target")" >"$work/$target/log" 2>&1 &
    pids+=($!)
done
echo "fuzzing ${targets[*]} for $minutes min each (logs in $work/TARGET/log), load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

printf '%-18s %14s %10s %10s %12s %s\n' target runs edges features corpus "found"
for target in "${targets[@]}"; do
    log="$work/$target/log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    done_line=$(grep -E '^#[0-9]+[[:space:]].* cov: ' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
    corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$done_line")
    found=$(find "$work/$target" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'timeout-*' -o \
        -maxdepth 1 -name 'oom-*' | wc -l)
    printf '%-18s %14s %10s %10s %12s %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
    [ "$found" -eq 0 ] || status=1
    if $merge && [ "$found" -eq 0 ]; then
        program=$(find "$build/tests" -name "orma-fuzz-$target" -type f | head -1)
        ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$program" -merge=1 -detect_leaks=0 \
            "$(seed_corpus "$target")" "$work/$target/corpus" >"$work/$target/merge.log" 2>&1
    fi
done
exit "$status"
