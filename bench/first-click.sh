#!/usr/bin/env bash
# The first click on the sign-in button, each run a new process (orma-bench-first-click): from the click
# to the browser window shown and to the consent page loaded from the simulator, in three ways,
# interleaved round by round: warm (the web engine warmed up at start, the click 1.5 s after show: what
# the program did before it waited for intent), touched (the pointer moves into the window 1 s after
# show, which starts the warm-up, and clicks on the button MOVE_MS later, default 300: a quick, direct
# movement) and cold (the click at once, before any warm-up). Ratios: touched over warm, and cold over
# touched, min/median/max over the rounds. Every run has a network namespace of its own holding only the
# loopback link, and a private Xvfb (tests/support/launch-test.sh), so that another program on the
# simulator's or the listener's port elsewhere on the machine disturbs nothing.
# Usage: bench/first-click.sh BUILD_DIR [ROUNDS] [MOVE_MS]   (configured with -DORMA_BUILD_BENCH=ON; as
# root, or with user namespaces allowed)
set -euo pipefail
build="${1:?build directory}"
rounds="${2:-5}"
move_ms="${3:-300}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
cmake --build "$build" --target orma-bench-first-click orma_browserwindow >/dev/null
export QT_QPA_PLATFORM=xcb
# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "SHOWN_MS LOADED_MS" of one run in the way given (warm, touch MS, cold).
click() {
    local line
    line=$(XDG_CONFIG_HOME="$work" "$here/../tests/support/launch-test.sh" --own-network --display -- \
        "$build/app/orma-bench-first-click" "$@" 2>/dev/null | grep 'first click') ||
        { echo "the first-click run ($*) printed no result" >&2; exit 1; }
    sed -E 's/.*shown after (-?[0-9]+) ms, consent page loaded after (-?[0-9]+) ms.*/\1 \2/' <<<"$line"
}

echo "$(nproc) cores; load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
declare -a warm_shown warm_loaded touch_shown touch_loaded cold_shown cold_loaded
for _ in $(seq "$rounds"); do
    read -r shown loaded < <(click warm)
    warm_shown+=("$shown") warm_loaded+=("$loaded")
    read -r shown loaded < <(click touch "$move_ms")
    touch_shown+=("$shown") touch_loaded+=("$loaded")
    read -r shown loaded < <(click cold)
    cold_shown+=("$shown") cold_loaded+=("$loaded")
done
s() { printf '%s\n' "${@:2}" | summary "$1"; }
ratios() { # LIST_A LIST_B as two names
    local -n a="$1" b="$2"
    local i
    for i in "${!a[@]}"; do ratio "${a[$i]}" "${b[$i]}"; done | summary %.2f
}
for what in shown loaded; do
    label="browser window shown"
    [ "$what" = loaded ] && label="consent page loaded"
    declare -n w="warm_$what" t="touch_$what" c="cold_$what"
    echo "first click to $label: touched/warm $(ratios "touch_$what" "warm_$what")," \
        "cold/touched $(ratios "cold_$what" "touch_$what"); warm $(s %.0f "${w[@]}") ms," \
        "touched $(s %.0f "${t[@]}") ms, cold $(s %.0f "${c[@]}") ms (min/median/max of $rounds rounds," \
        "click ${move_ms} ms after the pointer entered)"
done
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
