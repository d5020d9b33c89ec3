#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite (unit, widget, e2e).
# Extra arguments go to ctest, e.g. `scripts/test.sh -L unit`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORMA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORMA_CMAKE_ARGS:-}
cmake --build "$build"
cd "$build"
ctest --output-on-failure "$@"
