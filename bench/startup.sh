#!/usr/bin/env bash
# Start-up to the first painted main window, whole process, median of 10 runs each: the program
# against a minimal Qt Widgets window built the same way; also the peak memory (maximum resident set).
# Usage: bench/startup.sh BUILD_DIR   (configured with -DORMA_BUILD_BENCH=ON; runs under Xvfb when
# there is no display)
set -euo pipefail
build="${1:?build directory}"
runs=10
if [ -z "${DISPLAY:-}" ] && [ -z "${ORMA_BENCH_IN_XVFB:-}" ]; then
    ORMA_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
cmake --build "$build" --target orma-bench-startup-program orma-bench-startup-minimal >/dev/null
export QT_QPA_PLATFORM=xcb

# Prints "median_seconds median_peak_kib" of a program's runs (one warm-up run first).
measure() {
    local program="$1" times=() peaks=()
    "$program" >/dev/null 2>&1
    for _ in $(seq $runs); do
        local start end m
        start=$(date +%s%N)
        m=$(/usr/bin/time -f "%M" "$program" 2>&1 >/dev/null | tail -n 1)
        end=$(date +%s%N)
        times+=("$(awk -v d=$((end - start)) 'BEGIN {print d / 1e9}')")
        peaks+=("$m")
    done
    printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print (a[int((NR+1)/2)] + a[int(NR/2)+1]) / 2}')" \
        "$(printf '%s\n' "${peaks[@]}" | sort -g | awk '{a[NR]=$1} END {print (a[int((NR+1)/2)] + a[int(NR/2)+1]) / 2}')"
}

read -r program_time program_peak < <(measure "$build/app/orma-bench-startup-program")
read -r minimal_time minimal_peak < <(measure "$build/bench/orma-bench-startup-minimal")
awk -v pt="$program_time" -v mt="$minimal_time" -v pp="$program_peak" -v mp="$minimal_peak" 'BEGIN {
    printf "start-up to first paint (median of '"$runs"'): program %.3f s, minimal window %.3f s, ratio %.2f\n", pt, mt, pt / mt
    printf "peak memory (median of '"$runs"'):             program %d KiB, minimal window %d KiB, ratio %.2f\n", pp, mp, pp / mp
}'
