#!/usr/bin/env bash
# A consent redirect from its arrival at the loopback listener to the tenant event on the GUI thread
# (orma-bench-auth-redirect), alone and with 300 trickling connections held against the listener,
# both in each round: median and 99th percentile of each round, min/median/max over the rounds, and the
# ratio of the loaded figure over the one alone. Each round runs in a network namespace of its own
# (tests/support/launch-test.sh).
# Usage: bench/auth-redirect.sh BUILD_DIR [ROUNDS]   (configured with -DORMA_BUILD_BENCH=ON)
set -euo pipefail
build="${1:?build directory}"
rounds="${2:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
cmake --build "$build" --target orma-bench-auth-redirect >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "$(nproc) cores; load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    "$here/../tests/support/launch-test.sh" --own-network -- "$build/bench/orma-bench-auth-redirect" \
        --benchmark_format=json >"$work/round$round.json" 2>/dev/null
done
python3 - "$rounds" "$work"/round*.json <<'PYTHON'
import json, statistics, sys

rounds = int(sys.argv[1])
runs = [{b["name"]: b for b in json.load(open(f))["benchmarks"]} for f in sys.argv[2:]]

def spread(values, form=".2f"):
    return "/".join(format(v, form) for v in (min(values), statistics.median(values), max(values)))

def figure(run_name, counter):
    return [run[run_name][counter] / 1000 for run in runs]  # ms

alone = [n for n in runs[0] if "/0/" in n][0]
loaded = [n for n in runs[0] if "/300/" in n][0]
for what, counter in (("median", "arrival_to_event_median_us"), ("p99", "arrival_to_event_p99_us")):
    a, l = figure(alone, counter), figure(loaded, counter)
    print(f"arrival to tenant event, {what}: alone {spread(a)} ms, with 300 trickling connections "
          f"{spread(l)} ms, ratio {spread([y / x for x, y in zip(a, l)])} (min/median/max of {rounds} rounds)")
for what, counter in (("median", "send_to_event_median_us"), ("p99", "send_to_event_p99_us")):
    a, l = figure(alone, counter), figure(loaded, counter)
    print(f"sending to tenant event, {what}: alone {spread(a)} ms, with 300 trickling connections "
          f"{spread(l)} ms, ratio {spread([y / x for x, y in zip(a, l)], '.0f')}")
PYTHON
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
