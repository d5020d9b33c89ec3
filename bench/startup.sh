#!/usr/bin/env bash
# Start-up of the real program, orma-admin-consent, against a minimal Qt Widgets window built the same
# way (a label, a button, an edit: orma-bench-startup-minimal), interleaved round by round (one unmeasured
# run of each first): from the start of the process to its first paint reaching the screen (the first
# image it sends to the X server, noted by a probe preloaded into both, orma-bench-first-paint-probe),
# without its shutdown (the process is killed once it has painted). Then the memory of the process tree,
# also interleaved: the program untouched (settled, nobody near it: no web engine), the program touched
# (the pointer moved into its window, which starts the web engine's warm-up, until the warm-up has
# settled), and the minimal window after its first paint. Ratios are the program's over the minimal
# window's, min/median/max over the rounds.
# Usage: bench/startup.sh BUILD_DIR [ROUNDS] [MEMORY_ROUNDS]   (configured with -DORMA_BUILD_BENCH=ON;
# runs under Xvfb when there is no display; needs xdotool)
set -euo pipefail
build="${1:?build directory}"
rounds="${2:-10}"
memory_rounds="${3:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${ORMA_BENCH_IN_XVFB:-}" ]; then
    ORMA_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
source "$here/common.sh"
cmake --build "$build" --target orma-admin-consent orma-bench-startup-minimal orma-bench-first-paint-probe \
    orma_browserwindow >/dev/null
export QT_QPA_PLATFORM=xcb
# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
build="$(cd "$build" && pwd)"
program="$build/app/orma-admin-consent"
minimal="$build/bench/orma-bench-startup-minimal --stay"
probe="$build/bench/orma-bench-first-paint-probe.so"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 $(processes "$pid") 2>/dev/null; rm -rf "$work"' EXIT

# Starts a command line with the probe and a settings folder of its own, waits for its first paint
# (at most 60 s); sets $pid and prints the seconds from the start to the first paint.
start_to_first_paint() {
    local start waited=0
    rm -rf "$work/config" "$work/painted" && mkdir "$work/config"
    start=$(date +%s%N)
    # shellcheck disable=SC2086 # the command line is split into its words
    XDG_CONFIG_HOME="$work/config" ORMA_FIRST_PAINT_FILE="$work/painted" LD_PRELOAD="$probe" $1 >/dev/null 2>&1 &
    pid=$!
    until [ -s "$work/painted" ]; do
        sleep 0.005
        waited=$((waited + 1))
        if [ "$waited" -ge 12000 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$1 did not paint" >&2
            exit 1
        fi
    done
    awk -v d=$(($(cat "$work/painted") - start)) 'BEGIN {print d / 1e9}'
}

stop() {
    kill -9 $(processes "$pid") 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

seconds() {
    start_to_first_paint "$1"
    stop
}

# Waits until the tree's PSS changes by less than 1 % over half a second (at most 30 s).
settle() {
    local last=0 now i
    for i in $(seq 60); do
        sleep 0.5
        read -r _ now < <(tree_memory "$pid")
        if [ "$last" -gt 0 ] && [ $(((now > last ? now - last : last - now) * 100)) -lt "$last" ]; then
            return
        fi
        last=$now
    done
}

# "RSS_KIB PSS_KIB PROCESSES" of a command line once settled; with "touch", after the pointer has moved
# into its window and the warm-up has settled.
settled_memory() {
    start_to_first_paint "$1" >/dev/null
    settle
    if [ "${2:-}" = touch ]; then
        local window
        window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
        xdotool mousemove --window "$window" 20 20
        # The warm-up has started the web engine's helper processes once it is under way.
        for _ in $(seq 300); do
            [ "$(processes "$pid" | wc -l)" -gt 1 ] && break
            sleep 0.1
        done
        sleep 2
        settle
        xdotool mousemove 0 0
    fi
    echo "$(tree_memory "$pid") $(processes "$pid" | wc -l)"
    stop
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
declare -a rss_u pss_u rss_t pss_t rss_m pss_m
procs_t=0
for _ in $(seq "$memory_rounds"); do
    read -r rss pss _ < <(settled_memory "$program")
    rss_u+=("$rss") pss_u+=("$pss")
    read -r rss pss procs_t < <(settled_memory "$program" touch)
    rss_t+=("$rss") pss_t+=("$pss")
    read -r rss pss _ < <(settled_memory "$minimal")
    rss_m+=("$rss") pss_m+=("$pss")
done
s() { printf '%s\n' "${@:2}" | summary "$1"; }
mib() { printf '%s\n' "$@" | awk '{print $1 / 1024}'; }
ratios() { # LIST_A LIST_B as two names
    local -n a="$1" b="$2"
    local i
    for i in "${!a[@]}"; do ratio "${a[$i]}" "${b[$i]}"; done | summary %.2f
}
echo "start-up to first paint: ratio $(s %.2f "${time_ratios[@]}"), program $(s %.3f "${times_p[@]}") s," \
    "minimal window $(s %.3f "${times_m[@]}") s (min/median/max of $rounds rounds)"
for state in untouched touched; do
    declare -n rss_x="rss_${state:0:1}" pss_x="pss_${state:0:1}"
    echo "memory, program $state: PSS ratio $(ratios "pss_${state:0:1}" pss_m), RSS ratio" \
        "$(ratios "rss_${state:0:1}" rss_m); program PSS $(s %.0f $(mib "${pss_x[@]}")) MiB," \
        "RSS $(s %.0f $(mib "${rss_x[@]}")) MiB (min/median/max of $memory_rounds rounds)"
done
echo "memory, minimal window: PSS $(s %.0f $(mib "${pss_m[@]}")) MiB, RSS $(s %.0f $(mib "${rss_m[@]}")) MiB;" \
    "the touched program ran $procs_t processes"
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
