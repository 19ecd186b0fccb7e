#!/bin/sh
# MD5 of the payment modules (CMD5Digest) against OpenSSL's, in one run: instructions per
# message counted by callgrind (repeatable however loaded the machine is), then Google
# Benchmark times with the implementations interleaved.
#
#   compare.sh BUILD_DIR [REPETITIONS]
#
# BUILD_DIR is a Release build holding bin/psp_crypto_bench.
set -eu
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "compare.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
build=${1:?usage: compare.sh BUILD_DIR [REPETITIONS]}
repetitions=${2:-5}
bench=$build/bin/psp_crypto_bench
[ -x "$bench" ] || { echo "compare.sh: $bench not found (build the psp_crypto_bench target)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "compare.sh: valgrind is needed for the instruction counts" >&2; exit 1; }

# instructions IMPL BYTES TIMES: instructions per message, the hashing loop alone.
instructions() {
    collected=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        --toggle-collect=kor_md5_bench_hash_loop "$bench" --count="$1" --bytes="$2" --times="$3" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p')
    [ -n "$collected" ] || { echo "compare.sh: callgrind gave no count for $1" >&2; exit 1; }
    echo $((collected / $3))
}

echo "MD5, $(date -u +%Y-%m-%d), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg), $(openssl version 2>/dev/null || echo OpenSSL)"
echo
echo "| Message | CMD5Digest (instructions) | OpenSSL MD5() | ratio | OpenSSL EVP_Digest | ratio |"
echo "|---|---:|---:|---:|---:|---:|"
for size in 1048576:3 64:10000; do
    bytes=${size%:*} times=${size#*:}
    ours=$(instructions ours "$bytes" "$times")
    low=$(instructions openssl "$bytes" "$times")
    evp=$(instructions evp "$bytes" "$times")
    label="$bytes bytes"
    if [ "$bytes" = 1048576 ]; then
        label="1 MB"
        per_block="$((ours / 16384)) CMD5Digest, $((low / 16384)) OpenSSL MD5()"
    fi
    printf '| %s | %d | %d | %.2f | %d | %.2f |\n' "$label" "$ours" "$low" \
        "$(echo "$ours / $low" | bc -l)" "$evp" "$(echo "$ours / $evp" | bc -l)"
done
echo
echo "Instructions per 64-byte block of the 1 MB message: $per_block."
echo
"$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
