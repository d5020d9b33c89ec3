#!/usr/bin/env bash
# Start-up to the first painted main window, whole process, against a minimal Qt Widgets window built
# the same way, interleaved round by round (one unmeasured run of each first); then the memory of each
# once settled, also interleaved: the program's whole process tree after its web-engine warm-up (the
# web engine's helper processes included) against the minimal window after its first paint. Ratios are
# the program's over the minimal window's, min/median/max over the rounds.
# Usage: bench/startup.sh BUILD_DIR [ROUNDS] [MEMORY_ROUNDS]   (configured with -DORMA_BUILD_BENCH=ON;
# runs under Xvfb when there is no display)
set -euo pipefail
build="${1:?build directory}"
rounds="${2:-10}"
memory_rounds="${3:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${ORMA_BENCH_IN_XVFB:-}" ]; then
    ORMA_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
source "$here/common.sh"
cmake --build "$build" --target orma-bench-startup-program orma-bench-startup-minimal orma_browserwindow >/dev/null
export QT_QPA_PLATFORM=xcb
# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
program="$build/bench/orma-bench-startup-program"
minimal="$build/bench/orma-bench-startup-minimal"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

seconds() {
    local start end
    start=$(date +%s%N)
    XDG_CONFIG_HOME="$work" "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v d=$((end - start)) 'BEGIN {print d / 1e9}'
}

# "RSS_KIB PSS_KIB" of a program's process tree once it is ready.
settled_memory() {
    start_until_ready "$work/output" env XDG_CONFIG_HOME="$work" "$1"
    tree_memory "$pid"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

echo "$(nproc) cores; load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
seconds "$program" >/dev/null
seconds "$minimal" >/dev/null
times_p=() times_m=() time_ratios=()
for _ in $(seq "$rounds"); do
    times_p+=("$(seconds "$program")")
    times_m+=("$(seconds "$minimal")")
    time_ratios+=("$(ratio "${times_p[-1]}" "${times_m[-1]}")")
done
rss_p=() rss_m=() pss_p=() pss_m=() rss_ratios=() pss_ratios=()
for _ in $(seq "$memory_rounds"); do
    read -r rss pss < <(settled_memory "$program")
    rss_p+=("$rss") pss_p+=("$pss")
    read -r rss pss < <(settled_memory "$minimal")
    rss_m+=("$rss") pss_m+=("$pss")
    rss_ratios+=("$(ratio "${rss_p[-1]}" "${rss_m[-1]}")")
    pss_ratios+=("$(ratio "${pss_p[-1]}" "${pss_m[-1]}")")
done
s() { printf '%s\n' "${@:2}" | summary "$1"; }
mib() { printf '%s\n' "$@" | awk '{print $1 / 1024}'; }
echo "start-up to first paint: ratio $(s %.2f "${time_ratios[@]}"), program $(s %.3f "${times_p[@]}") s," \
    "minimal window $(s %.3f "${times_m[@]}") s (min/median/max of $rounds rounds)"
echo "memory once settled (program after the web-engine warm-up, all its processes):" \
    "RSS ratio $(s %.2f "${rss_ratios[@]}"), program $(s %.0f $(mib "${rss_p[@]}")) MiB," \
    "minimal window $(s %.0f $(mib "${rss_m[@]}")) MiB; PSS ratio $(s %.2f "${pss_ratios[@]}")," \
    "program $(s %.0f $(mib "${pss_p[@]}")) MiB, minimal window $(s %.0f $(mib "${pss_m[@]}")) MiB" \
    "(min/median/max of $memory_rounds rounds)"
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
