#!/usr/bin/env bash
# Installs what is needed, builds everything and the API reference, and runs the whole test suite (unit,
# widget, e2e; package_consumer installs the library and builds a program against it).
# Extra arguments go to ctest, e.g. `scripts/test.sh -L unit`. The build is configured for the prefix
# /usr, the one Debian packages are made from (the test debian_packages makes and checks them; nothing
# is installed there).
#
# `scripts/test.sh --sanitize` runs what CI runs after that: the whole suite built with AddressSanitizer
# and UndefinedBehaviorSanitizer (in build-asan/), then the tests labelled `threads` built with
# ThreadSanitizer (in build-tsan/). Only the test programs are built there. Extra arguments go to both
# ctest runs; a failure of the first still lets the second run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

configure() { # build folder, extra cmake options...
    local build="$1"
    shift
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr "$@" \
        ${ORMA_CMAKE_ARGS:-}
}

"$root/scripts/install-deps.sh"

if [ "${1:-}" != --sanitize ]; then
    build="${ORMA_BUILD_DIR:-$root/build}"
    configure "$build"
    cmake --build "$build"
    # The API reference of the installed headers; a Doxygen warning fails it.
    cmake --build "$build" --target docs
    cd "$build"
    exec ctest --output-on-failure "$@"
fi
shift

status=0
asan="${ORMA_ASAN_BUILD_DIR:-$root/build-asan}"
configure "$asan" -DORMA_SANITIZE=address,undefined
cmake --build "$asan" --target orma_tests
(cd "$asan" && ctest --output-on-failure "$@") || status=1

tsan="${ORMA_TSAN_BUILD_DIR:-$root/build-tsan}"
configure "$tsan" -DORMA_SANITIZE=thread
cmake --build "$tsan" --target orma_tests_threads
(cd "$tsan" && ctest --output-on-failure -L threads "$@") || status=1
exit "$status"
