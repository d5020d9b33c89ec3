#!/usr/bin/env bash
# orma-cipher encode-file/decode-file (the durable in-place rewrite: temporary file, flushed, renamed,
# folder flushed) against `openssl enc -aes-192-cbc -nopad` from one file to another with the same key
# and vector, median of several runs each, on a tmpfs (where flushing costs nothing, so it measures the
# encoder) and on the build folder's disk (openssl's output flushed with `sync` as part of its run, so
# both are durable). Also the processor time (user + system, less sensitive to a busy machine than the
# wall-clock time) and the peak memory (maximum resident set) of the tool for each file size.
# Usage: bench/cipher-file.sh BUILD_DIR [RUNS]   (any configured build; the script builds orma-cipher)
# ORMA_BENCH_SIZES_MIB="16 256" chooses the file sizes.
set -euo pipefail
build="${1:?build directory}"
runs="${2:-7}"
sizes_mib=(${ORMA_BENCH_SIZES_MIB:-16 256})
cmake --build "$build" --target orma-cipher >/dev/null
tool="$(cd "$build" && pwd)/tools/cipher/orma-cipher"

export ORMA_BENCH_KEY=1A8F62AA31921D706D4BCB008485E782
hex() { od -An -v -tx1 | tr -d ' \n'; }
# The format's key: SHA-1 of the key text with 4 zero bytes (AES-192); its vector: the key's encryption
# of a zero block.
key="$(printf '%s' "$ORMA_BENCH_KEY" | openssl sha1 -binary | hex)00000000"
iv="$(head -c 16 /dev/zero | openssl enc -aes-192-ecb -nopad -K "$key" | hex)"

median() { sort -g | awk '{a[NR]=$1} END {print (a[int((NR+1)/2)] + a[int(NR/2)+1]) / 2}'; }

# Runs a command line; prints "wall_seconds cpu_seconds peak_kib".
timed() {
    local start end usage
    start=$(date +%s%N)
    usage=$(/usr/bin/time -f "%U %S %M" "$@" 2>&1 >/dev/null | tail -n 1)
    end=$(date +%s%N)
    awk -v d=$((end - start)) -v u="$usage" 'BEGIN {split(u, f, " "); print d / 1e9, f[1] + f[2], f[3]}'
}

# One place: FOLDER LABEL FLUSH (1: openssl's output is flushed with sync)
bench_in() {
    local folder="$1" label="$2" flush="$3" size
    for size in "${sizes_mib[@]}"; do
        local file="$folder/bench.bin" out="$folder/out.bin"
        head -c $((size * 1024 * 1024)) /dev/urandom >"$file"
        local sync_cmd="true" i t c m
        [ "$flush" = 1 ] && sync_cmd="sync '$out' '$folder'"
        local enc=() dec=() ossl_enc=() ossl_dec=() enc_cpu=() dec_cpu=() ossl_enc_cpu=() ossl_dec_cpu=() peaks=()
        for i in $(seq "$runs"); do
            read -r t c m < <(timed "$tool" encode-file "$file" --key-env ORMA_BENCH_KEY)
            enc+=("$t"); enc_cpu+=("$c"); peaks+=("$m")
            read -r t c m < <(timed "$tool" decode-file "$file" --key-env ORMA_BENCH_KEY)
            dec+=("$t"); dec_cpu+=("$c"); peaks+=("$m")
            read -r t c _ < <(timed bash -c "openssl enc -aes-192-cbc -nopad -K $key -iv $iv -in '$file' -out '$out' && $sync_cmd")
            ossl_enc+=("$t"); ossl_enc_cpu+=("$c")
            read -r t c _ < <(timed bash -c "openssl enc -d -aes-192-cbc -nopad -K $key -iv $iv -in '$file' -out '$out' && $sync_cmd")
            ossl_dec+=("$t"); ossl_dec_cpu+=("$c")
            rm -f "$out"
        done
        line() { # OPERATION, then the four lists' medians: ours, openssl, ours' cpu, openssl's cpu
            awk -v l="$label" -v s="$size" -v op="$1" -v a="$2" -v b="$3" -v ca="$4" -v cb="$5" 'BEGIN {
                printf "%-5s %4d MiB  %s %7.3f s (%5.0f MiB/s)  openssl %7.3f s (%5.0f MiB/s)  ratio %.2f   cpu %.2f s vs %.2f s\n", l, s, op, a, s / a, b, s / b, a / b, ca, cb
            }'
        }
        m_() { printf '%s\n' "$@" | median; }
        line encode "$(m_ "${enc[@]}")" "$(m_ "${ossl_enc[@]}")" "$(m_ "${enc_cpu[@]}")" "$(m_ "${ossl_enc_cpu[@]}")"
        line decode "$(m_ "${dec[@]}")" "$(m_ "${ossl_dec[@]}")" "$(m_ "${dec_cpu[@]}")" "$(m_ "${ossl_dec_cpu[@]}")"
        printf '%-5s %4d MiB  orma-cipher peak memory %d KiB\n' "$label" "$size" "$(printf '%s\n' "${peaks[@]}" | sort -g | tail -n 1)"
        rm -f "$file"
    done
}

echo "median of $runs runs; load before: $(uptime | sed 's/.*load average: //')"
tmpfs_dir="$(mktemp -d /dev/shm/orma-cipher-bench.XXXXXX)"
disk_dir="$(mktemp -d "$(cd "$build" && pwd)/orma-cipher-bench.XXXXXX")"
trap 'rm -rf "$tmpfs_dir" "$disk_dir"' EXIT
bench_in "$tmpfs_dir" tmpfs 0
bench_in "$disk_dir" disk 1
echo "load after: $(uptime | sed 's/.*load average: //')"
