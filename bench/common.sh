# Sourced by the bench scripts: summaries over rounds, ratios, and a process with its descendants.

# min/median/max of numbers, one a line, with the given printf format for each.
summary() {
    sort -g | awk -v f="${1:-%.3f}" '{a[NR]=$1} END {printf f "/" f "/" f, a[1], (a[int((NR+1)/2)] + a[int(NR/2)+1]) / 2, a[NR]}'
}

# A over B, for ratios.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print (b > 0 ? a / b : "inf")}'; }

# The process and its descendants, one process ID a line.
processes() {
    echo "$1"
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        processes "$child"
    done
}

# "RSS_KIB PSS_KIB" of a process and its descendants (PSS shares the common pages out among them).
tree_memory() {
    local p key value rss=0 pss=0
    for p in $(processes "$1"); do
        while read -r key value _; do
            [ "$key" = "Rss:" ] && rss=$((rss + value))
            [ "$key" = "Pss:" ] && pss=$((pss + value))
        done </proc/"$p"/smaps_rollup
    done
    echo "$rss $pss"
}

# Starts a program given with "--stay" and waits until it prints "ready" (at most 60 s); sets $pid.
# Its output goes to the file given first.
start_until_ready() {
    local output="$1" waited=0
    shift
    "$@" --stay >"$output" 2>&1 &
    pid=$!
    until grep -q '^ready$' "$output"; do
        sleep 0.1
        waited=$((waited + 1))
        if [ "$waited" -ge 600 ] || ! kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            echo "$* did not get ready; its output:" >&2
            cat "$output" >&2
            return 1
        fi
    done
}
