#!/usr/bin/env bash
# Installs what is missing (scripts/install-deps.sh build test: the build, and the servers
# the tests start as their own processes on free ports; the machine's services are
# never used, stopped or reconfigured), builds and runs every test; exits non-zero on
# any failure.
#   scripts/test.sh                 Release build in build/
#   scripts/test.sh --debug         Debug build in build/
#   scripts/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --werror        warnings are errors
# Extra arguments after -- go to ctest (e.g. -- -R Hive).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KOR_BUILD_DIR:-$ROOT/build}"   # KOR_BUILD_DIR: another build folder
TYPE=Release
CMAKE_ARGS=()
CTEST_ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --debug) TYPE=Debug ;;
    --sanitize) BUILD="${KOR_BUILD_DIR:-$ROOT/build}-asan"; TYPE=Debug; CMAKE_ARGS+=(-DKOR_SANITIZE=ON) ;;
    --werror) CMAKE_ARGS+=(-DKOR_WERROR=ON) ;;
    --) shift; CTEST_ARGS+=("$@"); break ;;
    *) echo "usage: scripts/test.sh [--debug] [--sanitize] [--werror] [-- CTEST-ARGS...]" >&2; exit 2 ;;
  esac
  shift
done

"$ROOT/scripts/install-deps.sh" build test
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$BUILD" -j2

# Used by the sanitizer build only: leaks are checked, any undefined behaviour fails the test.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

ctest --test-dir "$BUILD" --output-on-failure -j2 "${CTEST_ARGS[@]}"
