#!/bin/sh
# A stand-in for the system's default browser in the end-to-end tests. Started with the address the
# program opens, it notes that address and its own command line and its parent's (what any local user
# could read with ps) beside ORMA_STAND_IN_PAGE, loads the address (following redirects, as a browser
# does) to the identity-platform simulator's consent page, presses the button named in
# ORMA_STAND_IN_DECISION (accept or cancel) by posting the page's form, follows the redirect to the
# program's listener and writes the last page it received to the file ORMA_STAND_IN_PAGE.
# With ORMA_STAND_IN_DECISION=ignore it does nothing more, like a user who never signs in; with hold it
# notes its process ID and stays, like a browser left open, until the file ORMA_STAND_IN_PAGE.release
# appears (two minutes at most). It also notes the descriptors it inherited: those that are not
# close-on-exec, which whatever it starts would get too.
set -eu
url=$1
decision=${ORMA_STAND_IN_DECISION:?}
received=${ORMA_STAND_IN_PAGE:?}
printf '%s\n' "$url" >> "$received.addresses"
for pid in $$ $PPID; do
    tr '\0' ' ' < /proc/$pid/cmdline >> "$received.cmdlines" || true
    echo >> "$received.cmdlines"
done
# Read in one go: a descriptor that the shell opens meanwhile (for a command's output, say) would count.
grep -H '^flags:' /proc/$$/fdinfo/* > "$received.flags" 2>/dev/null || true
while IFS= read -r line; do
    number=${line#/proc/*/fdinfo/}
    number=${number%%:*}
    flags=${line##*[[:space:]]}
    # O_CLOEXEC (octal 02000000): the shell's own, such as the one it reads this script from.
    if [ $((0$flags & 02000000)) -eq 0 ]; then
        printf '%s\n' "$number" >> "$received.fds"
    fi
done < "$received.flags"
[ "$decision" = ignore ] && exit 0
if [ "$decision" = hold ]; then
    echo $$ > "$received.pid"
    waited=0
    while [ ! -e "$received.release" ] && [ "$waited" -lt 1200 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    exit 0
fi

answer=$(curl --silent --show-error --fail --max-time 30 --location --write-out '\n%{url_effective}' "$url")
effective=$(printf '%s\n' "$answer" | tail -n 1)
page=$(printf '%s\n' "$answer" | sed '$d')
action=$(printf '%s' "$page" | sed -n 's/.*<form[^>]* action="\([^"]*\)".*/\1/p')
state=$(printf '%s' "$page" | sed -n 's/.*name="state" value="\([^"]*\)".*/\1/p')
origin=$(printf '%s' "$effective" | sed -n 's|^\(https\{0,1\}://[^/]*\).*|\1|p')
if [ -z "$action" ] || [ -z "$origin" ]; then
    echo "stand-in browser: no consent form at $url" >&2
    exit 1
fi

# A browser turns the POST into a GET when it follows the platform's redirect; curl does the same.
curl --silent --show-error --fail --max-time 30 --location --output "$received.part" \
    --data-urlencode "state=$state" --data-urlencode "decision=$decision" "$origin$action"
mv "$received.part" "$received"
