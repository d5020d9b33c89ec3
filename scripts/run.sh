#!/usr/bin/env bash
# Builds the program and runs it.
#   scripts/run.sh          the real program, against the Microsoft identity platform
#   scripts/run.sh --demo   the demo build against the bundled identity-platform simulator on loopback
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORMA_BUILD_DIR:-$root/build}"
demo=false
case "${1:-}" in
    "") ;;
    --demo) demo=true ;;
    *) echo "Usage: scripts/run.sh [--demo]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORMA_CMAKE_ARGS:-} >/dev/null

# The web view (Chromium) refuses to start as root with its sandbox on, and ends the whole process.
# The program never switches the sandbox off itself; only when run as root does this script do so.
if [ "$(id -u)" -eq 0 ]; then
    echo "Running as root: the web view's sandbox is switched off (QTWEBENGINE_DISABLE_SANDBOX=1)." >&2
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

if ! $demo; then
    cmake --build "$build" --target orma-admin-consent orma_browserwindow
    exec "$build/app/orma-admin-consent"
fi

# Demo: the simulator stands in for the identity platform on the loopback port that the demo build's
# consent endpoint names; it ends with the program.
endpoint=$(sed -n 's/^ORMA_DEMO_CONSENT_ENDPOINT:STRING=//p' "$build/CMakeCache.txt")
port=$(sed -n 's|^http://127\.0\.0\.1:\([0-9][0-9]*\)/.*|\1|p' <<<"$endpoint")
[ -n "$port" ] || { echo "ORMA_DEMO_CONSENT_ENDPOINT must be http://127.0.0.1:PORT/...: $endpoint" >&2; exit 1; }
cmake --build "$build" --target orma-admin-consent-demo orma_browserwindow orma-idp-simulator
"$build/tools/simulator/orma-idp-simulator" --port "$port" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$simulator" 2>/dev/null || { echo "The simulator did not start (is port $port in use?)." >&2; exit 1; }
    sleep 0.1
done
"$build/app/orma-admin-consent-demo"
