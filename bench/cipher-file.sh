#!/usr/bin/env bash
# orma-cipher encode-file/decode-file (the durable in-place rewrite: temporary file, flushed, renamed,
# folder flushed) against `openssl enc -aes-192-cbc -nopad` from the same file to another with the same
# key and vector, interleaved round by round, on a tmpfs (where flushing costs nothing) and on the
# build folder's disk (openssl's output flushed with `sync` as part of its run, so both are durable).
# Each round runs openssl and the tool once per direction, one right after the other, so a change of
# the machine's load hits both; the ratio is openssl's time over the tool's (above 1: the tool is
# faster), given as min/median/max over the rounds. Every round also checks that the tool's bytes equal
# openssl's. The tool's peak memory (maximum resident set) is the largest of all its runs.
# Usage: bench/cipher-file.sh BUILD_DIR [ROUNDS]   (any configured build; the script builds orma-cipher)
# ORMA_BENCH_SIZES_MIB="256 1024" chooses the file sizes, ORMA_BENCH_PLACES="tmpfs disk" the places.
set -euo pipefail
build="${1:?build directory}"
rounds="${2:-5}"
sizes_mib=(${ORMA_BENCH_SIZES_MIB:-256 1024})
places=(${ORMA_BENCH_PLACES:-tmpfs disk})
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
cmake --build "$build" --target orma-cipher >/dev/null
tool="$(cd "$build" && pwd)/tools/cipher/orma-cipher"

export ORMA_BENCH_KEY=1A8F62AA31921D706D4BCB008485E782
hex() { od -An -v -tx1 | tr -d ' \n'; }
# The format's key: SHA-1 of the key text with 4 zero bytes (AES-192); its vector: the key's encryption
# of a zero block.
key="$(printf '%s' "$ORMA_BENCH_KEY" | openssl sha1 -binary | hex)00000000"
iv="$(head -c 16 /dev/zero | openssl enc -aes-192-ecb -nopad -K "$key" | hex)"


# Runs a command line; prints "wall_seconds peak_kib".
timed() {
    local start end peak
    start=$(date +%s%N)
    peak=$(/usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1)
    end=$(date +%s%N)
    awk -v d=$((end - start)) -v m="$peak" 'BEGIN {print d / 1e9, m}'
}

same() {
    cmp -s "$1" "$2" || { echo "orma-cipher and openssl disagree ($3)" >&2; exit 1; }
}

# One place and size: FOLDER LABEL FLUSH(1: openssl's output is flushed with sync) SIZE_MIB
bench_one() {
    local folder="$1" label="$2" flush="$3" size="$4"
    local file="$folder/bench.bin" out="$folder/out.bin" sync_cmd="true" times="$folder/times" round op t m theirs speed
    local peak=0
    head -c $((size * 1024 * 1024)) /dev/urandom >"$file"
    [ "$flush" = 1 ] && sync_cmd="sync '$out' '$folder'"
    : >"$times"
    sync
    for round in $(seq "$rounds"); do
        for op in encode decode; do
            local direction="-e"
            [ "$op" = decode ] && direction="-d"
            read -r theirs _ < <(timed bash -c "openssl enc $direction -aes-192-cbc -nopad -K $key -iv $iv -in '$file' -out '$out' && $sync_cmd")
            read -r t m < <(timed "$tool" "$op-file" "$file" --key-env ORMA_BENCH_KEY)
            # One AES-192-CBC stream on one core in 1 MiB pieces, right after: the cipher's own limit.
            local flag=""
            [ "$op" = decode ] && flag="-decrypt"
            speed=$(openssl speed -elapsed -seconds 1 -bytes 1048576 $flag -evp aes-192-cbc 2>/dev/null |
                awk '/^AES-192-CBC/ {sub(/k$/, "", $2); print $2 * 1000}')
            peak=$((m > peak ? m : peak))
            same "$file" "$out" "$op"
            rm -f "$out"
            echo "$op $t $theirs $(awk -v s="$size" -v t="$t" -v b="$speed" 'BEGIN {print s * 1048576 / t / b}')" >>"$times"
        done
    done
    for op in encode decode; do
        # column 2: the tool's times, 3: openssl's, and openssl's over the tool's
        s() { awk -v op="$op" -v c="$1" '$1 == op {print c == "r" ? $3 / $2 : $c}' "$times" | summary %.2f; }
        printf '%-5s %5d MiB %s  ratio %s  orma-cipher %s s  openssl %s s  (min/median/max of %d rounds)\n' \
            "$label" "$size" "$op" "$(s r)" "$(s 2)" "$(s 3)" "$rounds"
        printf '%-5s %5d MiB %s  orma-cipher over openssl speed (one AES-192-CBC stream, one core) %s\n' \
            "$label" "$size" "$op" "$(s 4)"
    done
    printf '%-5s %5d MiB orma-cipher peak memory %d KiB\n' "$label" "$size" "$peak"
    rm -f "$file" "$times"
}

echo "$(nproc) cores; load before: $(uptime | sed 's/.*load average: //')"
tmpfs_dir="$(mktemp -d /dev/shm/orma-cipher-bench.XXXXXX)"
disk_dir="$(mktemp -d "$(cd "$build" && pwd)/orma-cipher-bench.XXXXXX")"
trap 'rm -rf "$tmpfs_dir" "$disk_dir"' EXIT
for place in "${places[@]}"; do
    for size in "${sizes_mib[@]}"; do
        case "$place" in
        tmpfs) bench_one "$tmpfs_dir" tmpfs 0 "$size" ;;
        disk) bench_one "$disk_dir" disk 1 "$size" ;;
        *) echo "unknown place $place" >&2; exit 2 ;;
        esac
    done
done
echo "load after: $(uptime | sed 's/.*load average: //')"
