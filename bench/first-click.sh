#!/usr/bin/env bash
# The first click on the sign-in button, 5 runs (each a new process): click to browser window shown
# and to the consent page loaded, with the web engine warmed up as the program does it.
# Usage: bench/first-click.sh BUILD_DIR   (configured with -DORMA_BUILD_BENCH=ON)
set -euo pipefail
build="${1:?build directory}"
if [ -z "${DISPLAY:-}" ] && [ -z "${ORMA_BENCH_IN_XVFB:-}" ]; then
    ORMA_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
cmake --build "$build" --target orma-bench-first-click orma_browserwindow >/dev/null
export QT_QPA_PLATFORM=xcb
# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
for _ in 1 2 3 4 5; do
    "$build/app/orma-bench-first-click" 2>/dev/null | grep 'first click'
done
