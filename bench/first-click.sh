#!/usr/bin/env bash
# The first click on the sign-in button, each run a new process: from the click to the browser window
# shown and to the consent page loaded from the simulator, with the program's web-engine warm-up (the
# click comes 1.5 s after the window was shown) against its peer, the same click at once, before any
# warm-up, interleaved round by round. Ratios are the time without the warm-up over the time with it,
# min/median/max over the rounds. Every run has a network namespace of its own holding only the
# loopback link, and a private Xvfb (tests/support/launch-test.sh), so that another program on the
# simulator's or the listener's port elsewhere on the machine disturbs nothing.
# Usage: bench/first-click.sh BUILD_DIR [ROUNDS]   (configured with -DORMA_BUILD_BENCH=ON; as root, or
# with user namespaces allowed)
set -euo pipefail
build="${1:?build directory}"
rounds="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
cmake --build "$build" --target orma-bench-first-click orma_browserwindow >/dev/null
export QT_QPA_PLATFORM=xcb
# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "SHOWN_MS LOADED_MS" of one run clicking after the milliseconds given.
click() {
    local line
    line=$(XDG_CONFIG_HOME="$work" "$here/../tests/support/launch-test.sh" --own-network --display -- \
        "$build/bench/orma-bench-first-click" "$1" 2>/dev/null | grep 'first click') ||
        { echo "the first-click run (click after $1 ms) printed no result" >&2; exit 1; }
    sed -E 's/.*shown after (-?[0-9]+) ms, consent page loaded after (-?[0-9]+) ms.*/\1 \2/' <<<"$line"
}

echo "$(nproc) cores; load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
warm_shown=() warm_loaded=() cold_shown=() cold_loaded=() shown_ratios=() loaded_ratios=()
for _ in $(seq "$rounds"); do
    read -r shown loaded < <(click 1500)
    warm_shown+=("$shown") warm_loaded+=("$loaded")
    read -r shown loaded < <(click 0)
    cold_shown+=("$shown") cold_loaded+=("$loaded")
    shown_ratios+=("$(ratio "${cold_shown[-1]}" "${warm_shown[-1]}")")
    loaded_ratios+=("$(ratio "${cold_loaded[-1]}" "${warm_loaded[-1]}")")
done
s() { printf '%s\n' "${@:2}" | summary "$1"; }
echo "first click to browser window shown: ratio without/with warm-up $(s %.1f "${shown_ratios[@]}")," \
    "with $(s %.0f "${warm_shown[@]}") ms, without $(s %.0f "${cold_shown[@]}") ms (min/median/max of $rounds rounds)"
echo "first click to consent page loaded: ratio without/with warm-up $(s %.1f "${loaded_ratios[@]}")," \
    "with $(s %.0f "${warm_loaded[@]}") ms, without $(s %.0f "${cold_loaded[@]}") ms (min/median/max of $rounds rounds)"
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
