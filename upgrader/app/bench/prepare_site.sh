#!/bin/sh
# Times how long the site upgrader takes to prepare a real site: the 69 pages of the
# AdminLTE corpus as one upgrade job, run through storlane-host with the review
# question answered Yes (no window: the boxes are scripted). Each round starts
# without a document, so the whole preparation runs; rounds with the default stage
# time (KOR_UPGRADER_MIN_STAGE_SECONDS unset) and with it at 0 run side by side,
# then the engine's own work on the same pages (BM_AdminLteSite) for comparison.
#
#   prepare_site.sh BUILD_DIR [CORPUS_DIR] [ROUNDS]
set -eu
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "prepare_site.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
build=${1:?usage: prepare_site.sh BUILD_DIR [CORPUS_DIR] [ROUNDS]}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../../../shared/corpus/adminlte}
rounds=${3:-3}
host=$build/bin/storlane-host
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export STORLANE_HOME="$home"

"$host" init >/dev/null
job=$("$host" upgrade-job add --site Shop --document "$home/site/shop.ksu")
mkdir -p "$home/site"
count=0
for p in $(ls "$corpus/base"); do
    "$host" upgrade-file add --job "$job" --old "$corpus/base/$p" --user "$corpus/user/$p" \
        --new "$corpus/new/$p" --upgrade "$home/site/$p" >/dev/null
    count=$((count + 1))
done

now() { date +%s.%N; }

# prepare STAGE_SECONDS: prints the best wall time of ROUNDS preparations.
prepare() {
    best=""
    r=0
    while [ "$r" -lt "$rounds" ]; do
        rm -f "$home/site/shop.ksu"
        start=$(now)
        if [ "$1" = default ]; then
            env -u KOR_UPGRADER_MIN_STAGE_SECONDS KOR_UI_ANSWERS=yes,no KOR_UI_LOG="$home/ui.log" \
                "$host" run-upgrader --site Shop >/dev/null 2>&1 || true
        else
            KOR_UPGRADER_MIN_STAGE_SECONDS=$1 KOR_UI_ANSWERS=yes,no KOR_UI_LOG="$home/ui.log" \
                "$host" run-upgrader --site Shop >/dev/null 2>&1 || true
        fi
        t=$(echo "$(now) - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
        r=$((r + 1))
    done
    echo "$best"
}

echo "Corpus: $corpus ($count pages), best of $rounds rounds, $(date -u +%Y-%m-%d), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| Run | Wall (s) |"
echo "|---|---:|"
printf '| KorSiteUpgrader, default stage time | %.2f |\n' "$(prepare default)"
printf '| KorSiteUpgrader, KOR_UPGRADER_MIN_STAGE_SECONDS=0 | %.2f |\n' "$(prepare 0)"
echo
"$build/bin/upgrader_engine_bench" --corpus="$corpus" --benchmark_filter=BM_AdminLteSite --benchmark_repetitions=1
