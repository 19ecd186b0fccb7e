#!/bin/sh
# The site upgrader side by side with the tool a user would pick instead, in one run:
# each round runs the project and its anchor one after the other (interleaved), and
# the table gives the medians of the rounds.
#
#   anchors.sh BUILD_DIR [CORPUS_DIR] [ROUNDS] [SIZE_MB]
#
# BUILD_DIR is a Release build with upgrader_perf, korsite-merge and (for the last
# figure) upgrader_ui_bench. Figures:
#   - the whole corpus prepared as the upgrader prepares a site (every page's Init,
#     upgrader_perf site), CPU time (user + system, children included) per page,
#     against a loop of `git merge-file -p` over the same pages;
#   - one SIZE_MB template (default 10) merged by korsite-merge against
#     `git merge-file -p`: CPU and wall time, and peak memory per input byte (the
#     three versions together); twice: a dense synthetic table (7 bytes a chunk)
#     and the corpus's own pages one after the other (real markup and edits);
#   - the saved upgrade document of the corpus against the texts it holds (the three
#     versions of every page), with its save and open times;
#   - one keystroke in a merged 5,000-line file against one bare `diff` run of the
#     two texts it compares (upgrader_ui_bench, when it was built).
set -eu
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "anchors.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
build=${1:?usage: anchors.sh BUILD_DIR [CORPUS_DIR] [ROUNDS] [SIZE_MB]}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../../../shared/corpus/adminlte}
rounds=${3:-5}
size=${4:-10}
perf=$build/bin/upgrader_perf
merge=$build/bin/korsite-merge
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=$(ls "$corpus/base" | wc -l)

# measure OUT CMD...: runs CMD, appends "cpu_seconds wall_seconds peak_kb" to OUT
# (CPU is user plus system time, the children's included).
measure() {
    out=$1
    shift
    /usr/bin/time -f "%U %S %e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time" | awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' >>"$out"
}

# median FILE COLUMN
median() {
    sort -n -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The anchor of the site: git merge-file over every page, one process each.
printf '%s\n' 'for p in $(ls "$1/base"); do' \
    '    git merge-file -p "$1/user/$p" "$1/base/$p" "$1/new/$p" >/dev/null 2>&1 || true' \
    'done' >"$work/git-loop.sh"

echo "Corpus: $corpus ($count pages), $rounds interleaved rounds (medians), $(date -u +%Y-%m-%d), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| Figure | Project | Anchor | Ratio |"
echo "|---|---:|---:|---:|"

# --- the site
: >"$work/site.ours"
: >"$work/site.git"
r=0
while [ "$r" -lt "$rounds" ]; do
    measure "$work/site.ours" "$perf" site "$corpus"
    measure "$work/site.git" sh "$work/git-loop.sh" "$corpus"
    r=$((r + 1))
done
ours=$(median "$work/site.ours" 1)
anchor=$(median "$work/site.git" 1)
printf '| whole site, prepare per page, CPU ms (upgrader_perf site; git merge-file loop) | %.2f | %.2f | %.2f |\n' \
    "$(echo "$ours * 1000 / $count" | bc -l)" "$(echo "$anchor * 1000 / $count" | bc -l)" "$(echo "$ours / $anchor" | bc -l)"

# --- one large template: merge KIND (a label) from the three versions in $work
bigMerge() {
    kind=$1
    inputs=$(cat "$work/orig.html" "$work/user.html" "$work/new.html" | wc -c)
    : >"$work/big.ours"
    : >"$work/big.git"
    r=0
    while [ "$r" -lt "$rounds" ]; do
        measure "$work/big.ours" "$merge" "$work/orig.html" "$work/user.html" "$work/new.html" -o "$work/out.html"
        measure "$work/big.git" sh -c 'git merge-file -p "$1/user.html" "$1/orig.html" "$1/new.html" >"$1/git.html"' sh "$work"
        r=$((r + 1))
    done
    o1=$(median "$work/big.ours" 1) g1=$(median "$work/big.git" 1)
    o2=$(median "$work/big.ours" 2) g2=$(median "$work/big.git" 2)
    o3=$(median "$work/big.ours" 3) g3=$(median "$work/big.git" 3)
    printf '| one %s MB template (%s), merge CPU s (korsite-merge; git merge-file) | %.2f | %.2f | %.2f |\n' "$size" "$kind" "$o1" "$g1" "$(echo "$o1 / $g1" | bc -l)"
    printf '| one %s MB template (%s), merge wall s | %.2f | %.2f | %.2f |\n' "$size" "$kind" "$o2" "$g2" "$(echo "$o2 / $g2" | bc -l)"
    printf '| one %s MB template (%s), peak memory MiB | %.0f | %.0f | %.2f |\n' "$size" "$kind" "$(echo "$o3 / 1024" | bc -l)" "$(echo "$g3 / 1024" | bc -l)" "$(echo "$o3 / $g3" | bc -l)"
    printf '| one %s MB template (%s), peak bytes per input byte (%s input bytes) | %.2f | %.2f | |\n' "$size" "$kind" "$inputs" \
        "$(echo "$o3 * 1024 / $inputs" | bc -l)" "$(echo "$g3 * 1024 / $inputs" | bc -l)"
}
"$perf" template "$size" "$work"
bigMerge "dense synthetic table"
"$perf" corpus-template "$size" "$corpus" "$work"
bigMerge "the corpus's pages"

# --- the saved document
: >"$work/doc"
r=0
while [ "$r" -lt "$rounds" ]; do
    "$perf" document "$corpus" "$work/doc.ksu" | awk '{ print $2, $5, $8, $11 }' >>"$work/doc"
    r=$((r + 1))
done
docBytes=$(median "$work/doc" 1)
texts=$(median "$work/doc" 2)
printf '| saved document MiB (the texts it holds: the three versions) | %.2f | %.2f | %.2f |\n' \
    "$(echo "$docBytes / 1048576" | bc -l)" "$(echo "$texts / 1048576" | bc -l)" "$(echo "$docBytes / $texts" | bc -l)"
printf '| document save s / open s | %.3f / %.3f | | |\n' "$(median "$work/doc" 3)" "$(median "$work/doc" 4)"

# --- one keystroke
if [ -x "$build/bin/upgrader_ui_bench" ]; then
    QT_QPA_PLATFORM=offscreen "$build/bin/upgrader_ui_bench" --benchmark_filter='BM_EditControl|BM_BareComparison' \
        --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '/_median"/ { gsub(/"/, "", $1); split($1, n, "/"); t[n[1]] = $3 } END {
            printf "| one keystroke in a 5,000-line merged file, wall ms (BM_EditControl; BM_BareComparison) | %.2f | %.2f | %.2f |\n",
                t["BM_EditControl"], t["BM_BareComparison"], t["BM_EditControl"] / t["BM_BareComparison"] }'
fi
