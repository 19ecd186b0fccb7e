#!/usr/bin/env bash
# Installs what is missing (scripts/install-deps.sh build test: the build, and the servers
# the tests start as their own processes on free ports; the machine's services are
# never used, stopped or reconfigured), builds and runs every test; exits non-zero on
# any failure.
#   scripts/test.sh                 Release build in build/
#   scripts/test.sh --debug         Debug build in build/
#   scripts/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --werror        warnings are errors
#   scripts/test.sh --help | --version
# Extra arguments after -- go to ctest (e.g. -- -R Hive). KOR_BUILD_DIR=DIR builds in DIR.
# Exit status: 0 every test passed, 1 the build or a test failed, 2 usage error.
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
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    --version) echo "test.sh (Storlane add-ons) $(sed -n 's/^project(Storlane VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"; exit 0 ;;
    *) echo "test.sh: unknown argument '$1'" >&2
       echo "usage: scripts/test.sh [--debug] [--sanitize] [--werror] [-- CTEST-ARGS...] | --help | --version" >&2; exit 2 ;;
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
