#!/usr/bin/env bash
# What a running program costs while nobody uses it, against a peer program measured the same way,
# interleaved round by round: the CPU time and the context switches (voluntary and involuntary) of all
# its threads and of its child processes (the web engine's helpers), over 20 s after 5 s of start-up.
# The CPU time is each process's own CPU clock (which keeps the time of threads that have ended), the
# switches and the table per thread come from the scheduler's per-thread figures
# (/proc/<pid>/task/<tid>/schedstat, status), read every quarter of a second so that a thread that ends
# during the window keeps what it was last seen with (it is marked "ended"); and the memory of the whole process tree at the end (RSS, and PSS, which
# shares the common pages out among the processes). Ratios are the program's over the peer's,
# min/median/max over the rounds. Every thread of the program that ran in the last round is listed,
# so each wake-up source shows; then the program's own output.
#
# Usage: bench/idle-cpu.sh [--settle SECONDS] [--span SECONDS] [--rounds N] [--peer "PEER [ARGUMENTS]"]
#                          PROGRAM [ARGUMENTS...]
#   bench/idle-cpu.sh --peer "build-bench/bench/orma-bench-startup-minimal --stay" build-bench/app/orma-admin-consent
#   bench/idle-cpu.sh build-bench/examples/collapse-gallery/orma-collapse-gallery --animate
# Without --peer only the program is measured. Runs under Xvfb when there is no display; each run gets
# a settings folder of its own. Without a window manager its window never gets the focus;
# QT_QPA_PLATFORM=offscreen gives it the focus, as a desktop would, so that what only a focused window
# does (a blinking caret) shows too.
set -euo pipefail
settle=5
span=20
rounds=3
peer=""
while [ $# -gt 0 ]; do
    case "$1" in
    --settle) settle="$2"; shift 2 ;;
    --span) span="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --peer) peer="$2"; shift 2 ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || { sed -n '/^# Usage/,/^set -euo/p' "$0" | sed '$d' >&2; exit 2; }
if [ -z "${DISPLAY:-}" ] && [ -z "${ORMA_BENCH_IN_XVFB:-}" ]; then
    ORMA_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --settle "$settle" --span "$span" \
        --rounds "$rounds" --peer "$peer" "$@"
fi
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null; rm -rf "$work"' EXIT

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

# The CPU time in ns of the process tree: each process's CPU clock (clock ID (~pid << 3) | 2 on Linux).
tree_cpu() {
    # shellcheck disable=SC2046 # one argument per process
    python3 -c 'import sys, time
print(sum(time.clock_gettime_ns(((~int(p)) << 3) | 2) for p in sys.argv[1:]))' $(processes "$pid")
}

# One round of a program (its command line as arguments); prints "CPU_PERCENT SWITCHES_PER_S RSS_KIB
# PSS_KIB" and leaves the per-thread table in $work/threads and the program's output in $work/output.
idle_round() {
    local start end rss pss cpu_before cpu_after deadline
    rm -rf "$work/config" && mkdir "$work/config"
    XDG_CONFIG_HOME="$work/config" "$@" > "$work/output" 2>&1 &
    pid=$!
    sleep "$settle"
    start=$(date +%s%N)
    cpu_before=$(tree_cpu)
    snapshot > "$work/before"
    : > "$work/seen"
    deadline=$((start + span * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        sleep 0.25
        snapshot >> "$work/seen"
    done
    snapshot > "$work/after"
    cpu_after=$(tree_cpu)
    end=$(date +%s%N)
    read -r rss pss < <(tree_memory "$pid")
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    pid=
    # Per thread: the figures at the start (0 for a thread born in the window) and the last seen.
    awk -v wall=$((end - start)) -v cpu=$((cpu_after - cpu_before)) -v rss="$rss" -v pss="$pss" \
        -v table="$work/threads" '
        FILENAME == ARGV[1] { ns0[$1] = $2; sw0[$1] = $3; next }
        FILENAME == ARGV[3] { alive[$1] = 1 }
        {
            ns[$1] = $2; sw[$1] = $3
            name[$1] = $4; for (i = 5; i <= NF; i++) name[$1] = name[$1] " " $i
        }
        END {
            for (t in ns) {
                dns = ns[t] - ns0[t]; dsw = sw[t] - sw0[t]; total_sw += dsw
                if (!(t in alive)) ended++
                if (dsw > 0 || dns > 0)
                    printf "  %8.2f %9.2f  %s%s\n", dsw / (wall / 1e9), dns / 1e6, name[t],
                        (t in alive ? "" : " (ended)") > table
            }
            close(table)
            print 100 * cpu / wall, total_sw / (wall / 1e9), rss, pss, ended + 0
        }' "$work/before" "$work/seen" "$work/after"
}

echo "$(nproc) cores; load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
cpu=() sw=() rss=() pss=() ended=() peer_cpu=() peer_sw=() peer_rss=() peer_pss=()
for _ in $(seq "$rounds"); do
    read -r c s r p e < <(idle_round "$@")
    cpu+=("$c") sw+=("$s") rss+=("$r") pss+=("$p") ended+=("$e")
    cp "$work/threads" "$work/program-threads" 2> /dev/null || : > "$work/program-threads"
    cp "$work/output" "$work/program-output"
    if [ -n "$peer" ]; then
        # shellcheck disable=SC2086 # the peer's command line is split into its words
        read -r c s r p _ < <(idle_round $peer)
        peer_cpu+=("$c") peer_sw+=("$s") peer_rss+=("$r") peer_pss+=("$p")
    fi
done
s() { printf '%s\n' "${@:2}" | summary "$1"; }
mib() { printf '%s\n' "$@" | awk '{print $1 / 1024}'; }
ratios() { # LIST_A LIST_B as two names
    local -n a="$1" b="$2"
    local i
    for i in "${!a[@]}"; do ratio "${a[$i]}" "${b[$i]}"; done | summary %.2f
}
echo "idle over $span s after $settle s, min/median/max of $rounds rounds:"
echo "  program: $(s %.4f "${cpu[@]}") % of one core, $(s %.2f "${sw[@]}") context switches/s," \
    "RSS $(s %.0f $(mib "${rss[@]}")) MiB, PSS $(s %.0f $(mib "${pss[@]}")) MiB (all its processes)," \
    "threads that ended in the window $(s %.0f "${ended[@]}")"
if [ -n "$peer" ]; then
    echo "  peer:    $(s %.4f "${peer_cpu[@]}") % of one core, $(s %.2f "${peer_sw[@]}") context switches/s," \
        "RSS $(s %.0f $(mib "${peer_rss[@]}")) MiB, PSS $(s %.0f $(mib "${peer_pss[@]}")) MiB"
    echo "  ratios program/peer: CPU $(ratios cpu peer_cpu), context switches $(ratios sw peer_sw)," \
        "RSS $(ratios rss peer_rss), PSS $(ratios pss peer_pss)"
fi
echo "threads of the program that ran in the last round:  switches/s  run time ms  process/thread"
cat "$work/program-threads"
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
if [ -s "$work/program-output" ]; then
    echo "program output:"
    sed 's/^/  /' "$work/program-output"
fi
