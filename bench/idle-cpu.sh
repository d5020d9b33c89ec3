#!/usr/bin/env bash
# What a running program costs while nobody uses it: the CPU time and the context switches
# (voluntary and involuntary) of all its threads and of its child processes (the web engine's
# helpers), over 20 s after 5 s of start-up, from the scheduler's own per-thread figures
# (/proc/<pid>/task/<tid>/schedstat: run time in ns; status: switch counts). Every thread that ran is
# listed, so each wake-up source shows; the memory of the whole process tree comes last (RSS, and PSS,
# which shares the common pages out among the processes), then the program's own output.
#
# Usage: bench/idle-cpu.sh [--settle SECONDS] [--span SECONDS] PROGRAM [ARGUMENTS...]
#   bench/idle-cpu.sh build-bench/app/orma-admin-consent
#   bench/idle-cpu.sh build-bench/examples/collapse-gallery/orma-collapse-gallery --animate
# Runs under Xvfb when there is no display; the program gets a settings folder of its own. Without a
# window manager its window never gets the focus; QT_QPA_PLATFORM=offscreen gives it the focus, as a
# desktop would, so that what only a focused window does (a blinking caret) shows too.
set -euo pipefail
settle=5
span=20
while [ $# -gt 0 ]; do
    case "$1" in
    --settle) settle="$2"; shift 2 ;;
    --span) span="$2"; shift 2 ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--settle SECONDS] [--span SECONDS] PROGRAM [ARGUMENTS...]" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ] && [ -z "${ORMA_BENCH_IN_XVFB:-}" ]; then
    ORMA_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --settle "$settle" --span "$span" "$@"
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null; rm -rf "$work"' EXIT
XDG_CONFIG_HOME="$work" "$@" > "$work/output" 2>&1 &
pid=$!
sleep "$settle"

# The program and its descendants.
processes() {
    echo "$1"
    local child
    for child in $(cat /proc/"$1"/task/*/children 2> /dev/null); do
        processes "$child"
    done
}

# One line per thread: tid, run time in ns, switches, process name / thread name.
snapshot() {
    local p t ns rest key value switches process name
    for p in $(processes "$pid"); do
        read -r process < /proc/"$p"/comm || continue
        for t in /proc/"$p"/task/*; do
            { read -r ns rest < "$t/schedstat" && read -r name < "$t/comm"; } 2> /dev/null || continue
            switches=0
            while read -r key value; do
                case "$key" in
                voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) switches=$((switches + value)) ;;
                esac
            done < "$t/status"
            echo "${t##*/} $ns $switches $process/$name"
        done
    done
}

memory() {
    local p key value rss=0 pss=0
    for p in $(processes "$pid"); do
        while read -r key value _; do
            [ "$key" = "Rss:" ] && rss=$((rss + value))
            [ "$key" = "Pss:" ] && pss=$((pss + value))
        done < /proc/"$p"/smaps_rollup
    done
    awk -v rss="$rss" -v pss="$pss" 'BEGIN { printf "memory of the process tree: RSS %.1f MB, PSS %.1f MB\n", rss / 1024, pss / 1024 }'
}

start=$(date +%s%N)
snapshot > "$work/before"
sleep "$span"
snapshot > "$work/after"
end=$(date +%s%N)
memory > "$work/memory"
kill "$pid"
wait "$pid" 2> /dev/null || true

awk -v wall=$((end - start)) -v settle="$settle" '
    NR == FNR { ns[$1] = $2; sw[$1] = $3; next }
    {
        dns = $2 - ns[$1]; dsw = $3 - sw[$1]; total_ns += dns; total_sw += dsw; threads++
        name = $4; for (i = 5; i <= NF; i++) name = name " " $i
        if (dsw > 0 || dns > 0) ran[++n] = sprintf("%8.2f %9.2f  %s", dsw / (wall / 1e9), dns / 1e6, name)
    }
    END {
        printf "idle over %.1f s after %s s: %.3f %% of one core, %.2f context switches/s (%d threads)\n",
            wall / 1e9, settle, 100 * total_ns / wall, total_sw / (wall / 1e9), threads
        if (n) print "threads that ran:  switches/s  run time ms  process/thread"
        for (i = 1; i <= n; i++) print "  " ran[i]
    }' "$work/before" "$work/after"
cat "$work/memory"
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
if [ -s "$work/output" ]; then
    echo "program output:"
    sed 's/^/  /' "$work/output"
fi
