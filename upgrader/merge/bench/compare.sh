#!/bin/sh
# Times the merge of every page of a three-way corpus (base/ user/ new/) with
# korsite-merge, `diff3 -m -E` and `git merge-file`, in one run, and prints a
# Markdown table; then runs the engine's own benchmarks.
#
#   compare.sh BUILD_DIR [CORPUS_DIR] [ROUNDS]
#
# BUILD_DIR is a Release build (bin/korsite-merge, bin/upgrader_engine_bench).
set -eu
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "compare.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
build=${1:?usage: compare.sh BUILD_DIR [CORPUS_DIR] [ROUNDS]}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../../../shared/corpus/adminlte}
rounds=${3:-3}
merge=$build/bin/korsite-merge
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

pages=$(ls "$corpus/base")
count=$(echo "$pages" | wc -l)

now() { date +%s.%N; }

# run_tool NAME: merges every page ROUNDS times; prints "seconds-per-round conflicts".
run_tool() {
    best=""
    conflicts=0
    r=0
    while [ "$r" -lt "$rounds" ]; do
        conflicts=0
        start=$(now)
        for p in $pages; do
            u=$corpus/user/$p b=$corpus/base/$p n=$corpus/new/$p
            rc=0
            case $1 in
            korsite-merge) "$merge" "$b" "$u" "$n" -o "$out/$p" 2>/dev/null || rc=$? ;;
            diff3) diff3 -m -E "$u" "$b" "$n" >"$out/$p" || rc=$? ;;
            git) git merge-file -p "$u" "$b" "$n" >"$out/$p" 2>/dev/null || rc=$? ;;
            esac
            [ "$rc" -ne 0 ] && conflicts=$((conflicts + 1))
        done
        t=$(echo "$(now) - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
        r=$((r + 1))
    done
    echo "$best $conflicts"
}

echo "Corpus: $corpus ($count pages), best of $rounds rounds, $(date -u +%Y-%m-%d), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| Tool | Time for all pages (s) | ms per page | Pages with conflicts |"
echo "|---|---:|---:|---:|"
for tool in korsite-merge diff3 git; do
    set -- $(run_tool $tool)
    label=$tool
    [ "$tool" = diff3 ] && label='diff3 -m -E'
    [ "$tool" = git ] && label='git merge-file'
    printf '| %s | %.2f | %.1f | %s |\n' "$label" "$1" "$(echo "$1 * 1000 / $count" | bc -l)" "$2"
done
echo
"$build/bin/upgrader_engine_bench" --corpus="$corpus" --benchmark_repetitions=1
