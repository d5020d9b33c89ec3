#!/usr/bin/env bash
# A consent redirect from its sending to the tenant ID in the program's field (orma-bench-auth-redirect:
# the real main window and its listener; only the browser window is a stand-in, which sends the
# redirect), alone and with 10 000 connections held against the listener on 127.0.0.1 by a process of
# their own (orma-loopback-client): idle, trickling a byte a second, or sending junk and holding on after
# the refusal; of this user, and of the user nobody (setpriv; the script runs as root for that). Each
# round runs every case in one network namespace of its own (tests/support/launch-test.sh), 200
# redirects to ::1 and 200 to 127.0.0.1 in turn, each a sign-in of its own. Prints a table: per case and
# address the median and the 99th percentile (of 200) of each round, as min/median/max over the rounds,
# and each round's median over the one alone in the same round, with two decimals.
# Usage: bench/auth-redirect.sh BUILD_DIR [ROUNDS]   (configured with -DORMA_BUILD_BENCH=ON)
set -euo pipefail
build="${1:?build directory}"
rounds="${2:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
cmake --build "$build" --target orma-bench-auth-redirect orma-loopback-client >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "$(nproc) cores; load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    "$here/../tests/support/launch-test.sh" --own-network -- "$build/bench/orma-bench-auth-redirect" \
        --benchmark_format=json >"$work/round$round.json" 2>"$work/round$round.log" ||
        { cat "$work/round$round.log" >&2; exit 1; }
done
python3 - "$rounds" "$work"/round*.json <<'PYTHON'
import json, statistics, sys

rounds = int(sys.argv[1])
runs = []
for path in sys.argv[2:]:
    runs.append({b["name"].split("/iterations")[0]: b for b in json.load(open(path))["benchmarks"]})

cases = [("alone", "none"), ("idle/own", "idle, this user"), ("idle/nobody", "idle, another user"),
         ("trickle/own", "trickling, this user"), ("trickle/nobody", "trickling, another user"),
         ("malformed/own", "malformed, this user"), ("malformed/nobody", "malformed, another user")]
addresses = [("ipv6", "::1"), ("ipv4", "127.0.0.1")]

def spread(values):
    return " / ".join(f"{v:.2f}" for v in (min(values), statistics.median(values), max(values)))

print(f"\nConsent redirect, sending to the tenant ID in the field, ms (min / median / max of {rounds} rounds)")
print("| held against 127.0.0.1 | redirect to | median | 99th percentile (of 200) | median over alone |")
print("|---|---|---|---|---|")
for case, label in cases:
    name = "RedirectToField/" + case
    entries = [run.get(name) for run in runs]
    if any(e is None or e.get("error_occurred") for e in entries):
        reason = next((e.get("error_message", "") for e in entries if e), "not run")
        print(f"| {label} | | skipped: {reason} | | |")
        continue
    for key, address in addresses:
        medians = [e[key + "_median_ms"] for e in entries]
        p99 = [e[key + "_p99_ms"] for e in entries]
        alone = [run["RedirectToField/alone"][key + "_median_ms"] for run in runs]
        ratio = spread([m / a for m, a in zip(medians, alone)]) if case != "alone" else "1.00"
        held = label if case == "alone" else "10 000 " + label
        print(f"| {held} | {address} | {spread(medians)} | {spread(p99)} | {ratio} |")
PYTHON
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
