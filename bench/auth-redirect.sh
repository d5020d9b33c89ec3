#!/usr/bin/env bash
# A consent redirect from its sending to the tenant ID in the program's field (orma-bench-auth-redirect:
# the real main window and its listener; only the browser window is a stand-in, which sends the
# redirect), alone and with 10 000 connections held against the listener on 127.0.0.1 by a process of
# their own (orma-loopback-client): idle, trickling a byte a second, or sending junk and holding on after
# the refusal; of this user, and of the user nobody (setpriv; the script runs as root for that). Each
# round runs every case in one network namespace of its own (tests/support/launch-test.sh), 200
# redirects to ::1 and 200 to 127.0.0.1 in turn, each a sign-in of its own. Prints one line a figure (the
# rows of bench/all.sh's table): per case and address each round's median over the one alone in the same
# round, then the median, the 99th percentile (of 200) and the slowest redirect of each round, as
# min/median/max over the rounds, with two decimals.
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
runs = [{b["name"].split("/iterations")[0]: b for b in json.load(open(path))["benchmarks"]}
        for path in sys.argv[2:]]

cases = [("idle/own", "idle, of this user"), ("idle/nobody", "idle, of another user"),
         ("trickle/own", "trickling, of this user"), ("trickle/nobody", "trickling, of another user"),
         ("malformed/own", "malformed, of this user"), ("malformed/nobody", "malformed, of another user")]
addresses = [("ipv6", "::1"), ("ipv4", "127.0.0.1")]

def spread(values):
    return "/".join(f"{v:.2f}" for v in (min(values), statistics.median(values), max(values)))

def figures(name, key):
    entries = [run.get("RedirectToField/" + name) for run in runs]
    failed = next(((e or {}).get("error_message", "not run") for e in entries
                   if e is None or e.get("error_occurred")), None)
    if failed:
        return failed, None, None, None
    return (None, [e[key + "_median_ms"] for e in entries], [e[key + "_p99_ms"] for e in entries],
            [e[key + "_max_ms"] for e in entries])

# One line a figure, as bench/all.sh makes rows of them: the ratio first, both sides after it.
print(f"Consent redirect, sending to the tenant ID in the field, 10 000 connections held on 127.0.0.1 "
      f"(min/median/max of {rounds} rounds; p99 of 200 redirects a round):")
for key, address in addresses:
    _, alone, alonePercentile, aloneWorst = figures("alone", key)
    print(f"  redirect to {address}, alone: median {spread(alone)} ms, p99 {spread(alonePercentile)} ms, "
          f"slowest {spread(aloneWorst)} ms")
    for case, label in cases:
        failed, medians, percentile, worst = figures(case, key)
        if failed:
            print(f"  redirect to {address} behind 10 000 {label}: not measured ({failed})")
            continue
        ratio = spread([m / a for m, a in zip(medians, alone)])
        print(f"  redirect to {address} behind 10 000 {label}: ratio of medians over alone {ratio}; "
              f"median {spread(medians)} ms, p99 {spread(percentile)} ms, slowest {spread(worst)} ms, "
              f"alone {spread(alone)} ms")
PYTHON
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
