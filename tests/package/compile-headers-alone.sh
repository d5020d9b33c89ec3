#!/usr/bin/env bash
# compile-headers-alone.sh COMPILER INCLUDE_ROOT [FLAG...] -- HEADER...
# Compiles each header alone, as `#include <orma/...>` in a file of its own (syntax only), with the
# flags given; prints the headers that fail with the compiler's messages and exits with 1 if any does.
# Four at a time.
set -uo pipefail
compiler="$1"
root="$2"
shift 2
flags=()
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
    flags+=("$1")
    shift
done
shift
export compiler root
export flags_text="${flags[*]}"
check() {
    local header="$1" relative
    relative="${header#"$root"/}"
    # shellcheck disable=SC2086 # the flags are words
    if ! out="$(printf '#include <%s>\n' "$relative" | "$compiler" $flags_text -I"$root" -x c++ -fsyntax-only - 2>&1)"; then
        printf 'FAILED %s\n%s\n' "$relative" "$out"
        return 1
    fi
}
export -f check
printf '%s\n' "$@" | xargs -P 4 -I{} bash -c 'check "$1"' _ {}
