#!/usr/bin/env bash
# check-debian-packages.sh BUILD_DIR WORK_DIR
# Makes the Debian packages from the build in BUILD_DIR, as `cpack -G DEB` does, into WORK_DIR, and
# checks them as a distribution's packager and a desktop would:
#   - the packages and their -dbgsym packages are all there;
#   - lintian finds no error and no warning in any of them, and no missing hardening feature;
#   - appstreamcli validate --pedantic passes the AppStream metainfo without a single remark (offline:
#     --no-net, so the screenshots' web addresses are not fetched), and validate-tree the installed
#     tree it belongs to;
#   - desktop-file-validate passes the .desktop entry without a hint;
#   - man -l renders each manual page without a warning;
#   - the cipher tool's package needs neither Qt's widgets nor the web engine.
# The packages are compressed with gzip, several times faster than the release's xz (zstd, faster
# still, is what lintian 2.116 refuses); their content is the same. Exit status 77 (a skip for ctest) where a tool is missing or the build is not one that
# packages are made from.
set -euo pipefail
build="$1"
work="$2"

skip() {
    echo "SKIPPED: $*"
    exit 77
}

missing=()
for tool in cpack lintian appstreamcli desktop-file-validate man dpkg-deb; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] ||
    skip "${missing[*]} not installed (scripts/install-deps.sh installs them from scripts/debian-packages.txt)"
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
[ "$prefix" = /usr ] ||
    skip "the build is configured for the prefix $prefix; packages are made from a build for /usr" \
        "(configure with -DCMAKE_INSTALL_PREFIX=/usr, as scripts/test.sh does)"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

expected=(orma-admin-consent orma-admin-consent-browserwindow orma-cipher liborma-controls-dev)
if grep -q '^set(CPACK_COMPONENTS_ALL .*doc' "$build/CPackConfig.cmake"; then
    expected+=(liborma-controls-doc)
    # The reference is built by its own target, which scripts/test.sh runs before the tests.
    [ -f "$build/docs/html/index.html" ] || cmake --build "$build" --target docs
fi

rm -rf "$work"
mkdir -p "$work"
if ! cpack --config "$build/CPackConfig.cmake" -B "$work" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
    > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAILED: cpack"
    exit 1
fi

shopt -s nullglob
packages=("$work"/*.deb "$work"/*.ddeb)
echo "Packages:"
for file in "${packages[@]}"; do
    echo "  $(basename "$file")"
done
for name in "${expected[@]}"; do
    ls "$work/${name}_"*.deb > /dev/null 2>&1 || fail "no package $name"
    [ "$name" = liborma-controls-doc ] || ls "$work/${name}-dbgsym_"*.ddeb > /dev/null 2>&1 ||
        fail "no package $name-dbgsym"
done

# lintian: every tag shown (infos too), overridden ones with their reasons.
lintian --display-info --show-overrides "${packages[@]}" > "$work/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.txt" || true
grep -q '^[EW]: ' "$work/lintian.txt" && fail "lintian reports errors or warnings"
grep -q '^I: [^ ]*: hardening-' "$work/lintian.txt" && fail "lintian finds a hardening feature missing"

root="$work/root"
for file in "$work"/orma-admin-consent_*.deb "$work"/orma-cipher_*.deb; do
    dpkg-deb -x "$file" "$root"
done

for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
    result="$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)" || fail "appstreamcli validate"
    echo "$result"
    grep -q '^[EWIP]: ' <<< "$result" && fail "appstreamcli has remarks on $(basename "$metainfo")"
done
[ -n "${metainfo:-}" ] || fail "no AppStream metainfo in orma-admin-consent"
# The metainfo together with what it names: the .desktop entry, the icon.
appstreamcli validate-tree --pedantic --no-net "$root" || fail "appstreamcli validate-tree"

entry="$root/usr/share/applications/orma-admin-consent.desktop"
result="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate"
[ -z "$result" ] || fail "desktop-file-validate: $result"

for page in "$root"/usr/share/man/man1/orma-admin-consent.1.gz "$root"/usr/share/man/man1/orma-cipher.1.gz; do
    name="$(basename "$page")"
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" > "$work/$name.txt" 2> "$work/$name.err"; then
        fail "man -l $name"
    fi
    [ -s "$work/$name.err" ] && fail "man -l $name warns: $(cat "$work/$name.err")"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
        grep -q "^$section" "$work/$name.txt" || fail "$name renders without its section $section"
    done
    echo "man -l $name: $(wc -l < "$work/$name.txt") lines"
done

cipher_depends="$(dpkg-deb --field "$work"/orma-cipher_*.deb Depends)"
echo "orma-cipher depends on: $cipher_depends"
grep -q -E 'libqt6(widgets|gui|webengine)' <<< "$cipher_depends" && fail "orma-cipher needs Qt's widgets or the web engine"

# The staged files, several times the packages' size, are not needed any more.
rm -rf "$work/_CPack_Packages"
[ "$failures" -eq 0 ] || exit 1
echo "All ${#packages[@]} packages pass lintian, the metainfo, the .desktop entry and the manual pages pass."
