#!/bin/sh
# A stand-in for the system's default browser in the end-to-end tests. Started with the address the
# program opens, it loads the identity-platform simulator's consent page, presses the button named in
# ORMA_STAND_IN_DECISION (accept or cancel) by posting the page's form, follows the redirect to the
# program's listener and writes the last page it received to the file ORMA_STAND_IN_PAGE.
# With ORMA_STAND_IN_DECISION=ignore it does nothing, like a user who never signs in.
set -eu
url=$1
decision=${ORMA_STAND_IN_DECISION:?}
received=${ORMA_STAND_IN_PAGE:?}
[ "$decision" = ignore ] && exit 0

page=$(curl --silent --show-error --fail --max-time 30 "$url")
action=$(printf '%s' "$page" | sed -n 's/.*<form[^>]* action="\([^"]*\)".*/\1/p')
state=$(printf '%s' "$page" | sed -n 's/.*name="state" value="\([^"]*\)".*/\1/p')
origin=$(printf '%s' "$url" | sed -n 's|^\(https\{0,1\}://[^/]*\).*|\1|p')
if [ -z "$action" ] || [ -z "$origin" ]; then
    echo "stand-in browser: no consent form at $url" >&2
    exit 1
fi

# A browser turns the POST into a GET when it follows the platform's redirect; curl does the same.
curl --silent --show-error --fail --max-time 30 --location --output "$received.part" \
    --data-urlencode "state=$state" --data-urlencode "decision=$decision" "$origin$action"
mv "$received.part" "$received"
