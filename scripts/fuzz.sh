#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs them.
#   scripts/fuzz.sh                    every harness, 60 seconds each
#   scripts/fuzz.sh TARGET [SECONDS]   one harness (or "all"), SECONDS each (default 60)
#   scripts/fuzz.sh --list             the harnesses
#   scripts/fuzz.sh --help | --version
# Harnesses: document, hive, diff_output, markup, ftp, signature, codec, settings_file,
# command_line. Each starts from its seeds in fuzz/corpus/TARGET (read, never written); new
# inputs collect in build-fuzz/corpus/TARGET, and an input that fails is saved as
# build-fuzz/findings/TARGET-crash-* (replay it with build-fuzz/fuzz/fuzz_TARGET FILE; once
# fixed, add it to fuzz/corpus/TARGET so that CTest replays it on every build).
# Installs clang and its fuzzing runtime when missing (scripts/install-deps.sh fuzz).
# Exit status: 0 nothing found, 1 a harness failed, 2 usage error.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KOR_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"   # KOR_FUZZ_BUILD_DIR: another build folder
ALL=(document hive diff_output markup ftp signature codec settings_file command_line)

usage() { echo "usage: scripts/fuzz.sh [TARGET|all [SECONDS]] | --list | --help | --version" >&2; exit 2; }
target="${1:-all}"
seconds="${2:-60}"
[ $# -le 2 ] || usage
case "$target" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  --version) echo "fuzz.sh (Storlane add-ons) $(sed -n 's/^project(Storlane VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"; exit 0 ;;
  --list) printf '%s\n' "${ALL[@]}"; exit 0 ;;
  -*) echo "fuzz.sh: unknown option '$target'" >&2; usage ;;
esac
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || { echo "fuzz.sh: SECONDS must be a positive number, not '$seconds'" >&2; usage; }
if [ "$target" = all ]; then
  targets=("${ALL[@]}")
else
  [[ " ${ALL[*]} " == *" $target "* ]] || { echo "fuzz.sh: unknown harness '$target' (try --list)" >&2; exit 2; }
  targets=("$target")
fi

"$ROOT/scripts/install-deps.sh" build fuzz
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOR_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKOR_BUILD_GUI=OFF -DKOR_BUILD_BENCHMARKS=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j2 --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$BUILD/findings"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$BUILD/corpus/$t"
  echo "== fuzz_$t for ${seconds}s"
  if ! "$BUILD/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$BUILD/findings/$t-" "$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" 2>"$BUILD/findings/$t.log"; then
    failed+=("$t")
    grep -E "ERROR|fuzz check failed|SUMMARY|Test unit written" "$BUILD/findings/$t.log" | head -20 >&2 || true
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$BUILD/findings/$t.log" | tail -2 || true
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]} (see $BUILD/findings/)" >&2
  exit 1
fi
echo "fuzz.sh: nothing found in ${targets[*]}"
