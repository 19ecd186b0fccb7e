#!/bin/sh
# User-space instruction counts (callgrind) of the site upgrader and the tool a user
# would pick instead, on the same inputs as anchors.sh: they do not move with the
# machine's load, but they leave out the kernel's work (starting processes, page
# faults).
#
#   instructions.sh BUILD_DIR [CORPUS_DIR] [SIZE_MB]
#
# BUILD_DIR is a Release build with upgrader_perf and korsite-merge. Prints one row
# per figure: the project's instructions, git merge-file's, and their ratio.
set -eu
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "instructions.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
build=${1:?usage: instructions.sh BUILD_DIR [CORPUS_DIR] [SIZE_MB]}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../../../shared/corpus/adminlte}
size=${3:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count CMD...: the instructions of CMD and every process it starts.
count() {
    rm -rf "$work/logs"
    mkdir "$work/logs"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --trace-children=yes \
        --log-file="$work/logs/%p" "$@" >/dev/null 2>&1 || true
    cat "$work/logs"/* | awk '/Collected/ { s += $4 } END { printf "%.0f\n", s }'
}
row() {
    printf '| %s | %s | %s | %.1f |\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}

printf '%s\n' 'for p in $(ls "$1/base"); do' \
    '    git merge-file -p "$1/user/$p" "$1/base/$p" "$1/new/$p" >/dev/null 2>&1 || true' \
    'done' >"$work/git-loop.sh"
echo "| Run | Project instructions | Anchor instructions | Ratio |"
echo "|---|---:|---:|---:|"
row "whole site: upgrader_perf site / a loop of git merge-file -p" \
    "$(count "$build/bin/upgrader_perf" site "$corpus")" "$(count sh "$work/git-loop.sh" "$corpus")"
for kind in template corpus-template; do
    if [ "$kind" = template ]; then
        "$build/bin/upgrader_perf" template "$size" "$work" >/dev/null
        label="$size MB dense synthetic table"
    else
        "$build/bin/upgrader_perf" corpus-template "$size" "$corpus" "$work" >/dev/null
        label="$size MB of the corpus's pages"
    fi
    row "$label: korsite-merge / git merge-file -p" \
        "$(count "$build/bin/korsite-merge" "$work/orig.html" "$work/user.html" "$work/new.html" -o "$work/out.html")" \
        "$(count sh -c 'git merge-file -p "$1/user.html" "$1/orig.html" "$1/new.html" >"$1/git.html"' sh "$work")"
done
