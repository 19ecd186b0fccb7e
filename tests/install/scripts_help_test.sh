#!/usr/bin/env bash
# Every script of the source tree answers --help with its usage and exit status 0, and
# an unknown option with exit status 2, before it does anything: no package installer,
# build tool or server runs (they are replaced by stubs that log their call), and the
# build folder named by KOR_BUILD_DIR is never created. The user-facing scripts of
# scripts/ also answer --version with the project's version.
#   scripts_help_test.sh SOURCE_DIR
# The test files uploaded to a shop's server (host/wizard-data) and files without a
# "#!" line (sourced ones) are no commands and are left out.
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "scripts_help_test.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
src=$(cd "${1:?usage: scripts_help_test.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kor-scripts-help-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
version=$(sed -n 's/^project(Storlane VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

mkdir "$work/stubs"
for tool in cmake ctest cpack ninja make apt-get apt sudo dpkg-query dpkg-deb lintian valgrind git \
            python3 perl lighttpd squid clang clang++ gcc g++ curl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 97\n' "$tool" "$work/calls.log" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done

# run SCRIPT ARGS...: runs the script through its own "#!" interpreter with the stubs
# first on PATH; sets rc and out (standard output and error).
run() {
  local script=$1; shift
  local interpreter
  interpreter=$(head -1 "$script" | sed 's/^#! *//; s|^/usr/bin/env ||')
  : >"$work/calls.log"
  out=$(cd "$work" && env PATH="$work/stubs:/usr/bin:/bin" KOR_BUILD_DIR="$work/build" \
        KOR_FUZZ_BUILD_DIR="$work/build-fuzz" timeout 20 $interpreter "$script" "$@" 2>&1)
  rc=$?
}
# nothing_ran WHAT: no stub was called and no build folder was made.
nothing_ran() {
  if [ -s "$work/calls.log" ]; then
    echo "FAILED: $1 ran: $(head -3 "$work/calls.log" | tr "\n" ";")"; fail=1
  fi
  if [ -e "$work/build" ] || [ -e "$work/build-fuzz" ]; then
    echo "FAILED: $1 made a build folder"; fail=1; rm -rf "$work/build" "$work/build-fuzz"
  fi
}

scripts=$(cd "$src" && find . \( -name 'build*' -o -name .git -o -name wizard-data -o -name corpus \) -prune -o \
            -type f \( -name '*.sh' -o -name '*.py' -o -path ./.ci/run \) -print | sort)
count=0
for rel in $scripts; do
  script="$src/${rel#./}"
  head -1 "$script" | grep -q '^#!' || continue  # sourced, not run
  count=$((count + 1))
  run "$script" --help
  [ $rc -eq 0 ] || { echo "FAILED: $rel --help exits $rc"; echo "$out" | head -5; fail=1; }
  [ -n "$out" ] || { echo "FAILED: $rel --help prints nothing"; fail=1; }
  nothing_ran "$rel --help"
  case "$rel" in
    *.py) continue ;;  # servers the rig starts with fixed positional arguments
  esac
  run "$script" --no-such-option
  [ $rc -eq 2 ] || { echo "FAILED: $rel --no-such-option exits $rc (want 2)"; echo "$out" | head -5; fail=1; }
  grep -q -- "--no-such-option" <<<"$out" || { echo "FAILED: $rel does not name the unknown option"; fail=1; }
  nothing_ran "$rel --no-such-option"
  case "$rel" in
    ./scripts/*)
      run "$script" --version
      [ $rc -eq 0 ] && grep -q "(Storlane add-ons) $version" <<<"$out" ||
        { echo "FAILED: $rel --version exits $rc: $out"; fail=1; }
      nothing_ran "$rel --version"
      ;;
  esac
done
grep -qx ./scripts/test.sh <<<"$scripts" || { echo "FAILED: the scripts of $src were not found"; fail=1; }
[ $fail -eq 0 ] && echo "scripts_help_test: $count scripts answer --help before doing anything"
exit $fail
