#!/bin/bash
# Idle cost of a running program: the CPU time all its threads use over 10 s, after 3 s of start-up,
# from the scheduler's per-thread run time (/proc/<pid>/task/*/schedstat, nanoseconds) and, as a
# cross-check, from utime + stime of /proc/<pid>/stat (clock ticks).
#
#   QT_QPA_PLATFORM=offscreen examples/collapse-gallery/measure-idle-cpu.sh <build>/examples/collapse-gallery/orma-collapse-gallery
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <program> [arguments]" >&2; exit 2; }
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME="$config" "$@" > /dev/null 2>&1 &
pid=$!
sleep 3
run_time() {
    local sum=0 ns rest
    for task in /proc/"$pid"/task/*/schedstat; do
        read -r ns rest < "$task"
        sum=$((sum + ns))
    done
    echo "$sum"
}
ticks() {
    local fields
    read -r -a fields < /proc/"$pid"/stat
    echo $((fields[13] + fields[14]))
}
hz=$(getconf CLK_TCK)
n0=$(run_time); t0=$(ticks); s0=$(date +%s%N)
sleep 10
n1=$(run_time); t1=$(ticks); s1=$(date +%s%N)
kill "$pid"
wait "$pid" 2> /dev/null || true
awk -v ns=$((n1 - n0)) -v ticks=$((t1 - t0)) -v hz="$hz" -v wall=$((s1 - s0)) 'BEGIN {
    printf "run time %.1f ms over %.2f s: %.2f %% of one core (utime+stime: %.2f %%)\n",
        ns / 1e6, wall / 1e9, 100 * ns / wall, 100 * ticks / hz / (wall / 1e9)
}'
