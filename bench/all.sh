#!/usr/bin/env bash
# Every benchmark, each interleaved round by round with its peer by its own script, pinned with taskset
# to the cores given (ORMA_BENCH_CORES, default 0-3; per-core figures on ORMA_BENCH_CORE, default the
# first of them), and then the README's table: one row per figure, with the script that measured it,
# the cores it ran on, its ratio min/median/max over the rounds and both sides' figures as the script
# printed them. The machine, the pinning and the load average before and after come first; each
# script's whole output is kept in the folder named at the end.
# Usage: bench/all.sh BUILD_DIR   (configured with -DORMA_BUILD_BENCH=ON, after bench/install-deps.sh)
# ORMA_BENCH_ROUNDS sets the rounds of every script (default: each script's own).
set -euo pipefail
build="${1:?build directory}"
here="$(cd "$(dirname "$0")" && pwd)"
cores="${ORMA_BENCH_CORES:-0-3}"
core="${ORMA_BENCH_CORE:-${cores%%[-,]*}}"
rounds="${ORMA_BENCH_ROUNDS:-}"
out="$(mktemp -d)"
cmake --build "$build" >/dev/null

# NAME CORES COMMAND...: runs the command pinned, keeping its output in $out/NAME.
run() {
    local name="$1" on="$2"
    shift 2
    echo "running $name on cores $on" >&2
    taskset -c "$on" "$@" >"$out/$name" 2>&1 || { echo "$name failed:" >&2; cat "$out/$name" >&2; exit 1; }
}

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
run startup "$cores" "$here/startup.sh" "$build" ${rounds:+"$rounds" "$rounds"}
run first-click "$cores" "$here/first-click.sh" "$build" ${rounds:+"$rounds"}
run idle-cpu "$cores" "$here/idle-cpu.sh" ${rounds:+--rounds "$rounds"} \
    --peer "$build/bench/orma-bench-startup-minimal --stay" "$build/app/orma-admin-consent"
run filters "$cores" /usr/bin/python3 "$here/opencv_filters.py" "$build"
run filters-one-core "$core" /usr/bin/python3 "$here/opencv_filters.py" "$build"
run cipher "$cores" "$here/cipher-file.sh" "$build" ${rounds:+"$rounds"}
ORMA_BENCH_PLACES=tmpfs run cipher-one-core "$core" "$here/cipher-file.sh" "$build" ${rounds:+"$rounds"}
run auth-redirect "$cores" "$here/auth-redirect.sh" "$build" ${rounds:+"$rounds"}
load_after=$(cut -d ' ' -f 1-3 /proc/loadavg)

# The figures: every line of a script's output that gives a ratio, as a table row.
row() { # NAME SCRIPT CORES
    grep -E 'ratio|peak memory|touched/warm|memory, minimal|openssl speed' "$out/$1" | sed -E 's/\|/\//g' |
        while IFS= read -r line; do printf '| %s | %s | %s |\n' "$2" "$3" "$(sed -E 's/^ +//' <<<"$line")"; done
}
echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, $(free -g | awk '/^Mem/ {print $2}') GiB;" \
    "pinned with taskset to cores $cores ($(taskset -c "$cores" nproc) cores), per-core figures to core $core;" \
    "load average before $load_before, after $load_after"
echo
echo "| script | cores | figure: ratio min/median/max over the rounds; both sides |"
echo "|---|---|---|"
row startup startup.sh "$cores"
row first-click first-click.sh "$cores"
row idle-cpu idle-cpu.sh "$cores"
row filters opencv_filters.py "$cores"
row filters-one-core opencv_filters.py "$core"
row cipher cipher-file.sh "$cores"
row cipher-one-core cipher-file.sh "$core"
row auth-redirect auth-redirect.sh "$cores"
echo
echo "every script's output: $out"
