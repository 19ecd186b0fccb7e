#!/usr/bin/env bash
# The merge as a library of its own:
#   merge_library_test.sh links BUILD      korsite-merge holds no database, registry or Qt code
#   merge_library_test.sh install BUILD CXX  the installed library (component merge-dev, under a
#                                          prefix and under DESTDIR) builds and runs a small
#                                          program through pkg-config
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "merge_library_test.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
mode=${1:?mode}
build=$(cd "${2:?build folder}" && pwd)
fail=0
check() {  # DESCRIPTION COMMAND...
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}

case "$mode" in
  links)
    tool=$build/bin/korsite-merge
    libs=$(ldd "$tool")
    check "korsite-merge needs no ODBC library" test -z "$(grep -i 'odbc' <<<"$libs")"
    check "korsite-merge needs no Qt library" test -z "$(grep -i 'libQt' <<<"$libs")"
    symbols=$(nm -C "$tool")
    check "korsite-merge holds no registry code" test -z "$(grep 'kor::reg::' <<<"$symbols")"
    check "korsite-merge holds no database code" test -z "$(grep 'kor::odbc::' <<<"$symbols")"
    ;;
  install)
    cxx=${3:?compiler}
    work=$(mktemp -d "${TMPDIR:-/tmp}/kor-mergelib-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cat >"$work/prog.cpp" <<'CPP'
#include <mergetexts.h>

#include <iostream>

int main() {
    kor::upgrader::TextVersions v;
    v.original = "a\nb\nc\n";
    v.user = "a\nZ\nc\n";
    v.theme = "a\nb\nc\nd\n";
    kor::upgrader::TextMerge m = kor::upgrader::MergeTexts(v);
    std::cout << m.ok << m.clean << m.conflicts.size() << "[" << m.text << "]\n";
    v.theme = "a\nY\nc\n";
    m = kor::upgrader::MergeTexts(v);
    std::cout << m.ok << m.clean << m.conflicts.size() << "[" << m.text << "]";
    for (const auto& c : m.conflicts) std::cout << "[" << c.user << c.original << c.theme << "]";
    std::cout << "\n";
}
CPP
    expected=$(printf '110[a\nZ\nc\nd\n]\n101[a\n<<<<<<< user\nZ\n||||||| original\nb\n=======\nY\n>>>>>>> theme\nc\n][Z\nb\nY\n]')
    # install_and_run NAME ROOT PREFIX [DESTDIR]
    install_and_run() {
      local name=$1 root=$2 prefix=$3 log pc flags out
      if [ -n "$root" ]; then
        log=$(DESTDIR="$root" cmake --install "$build" --component merge-dev --prefix "$prefix" 2>&1)
      else
        log=$(cmake --install "$build" --component merge-dev --prefix "$prefix" 2>&1)
      fi || { echo "FAILED: $name: install"; echo "$log"; fail=1; return; }
      pc=$(find "$root$prefix" -name korsite-merge.pc | head -1)
      check "$name: korsite-merge.pc is installed" test -n "$pc"
      [ -n "$pc" ] || return
      flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs korsite-merge) ||
        { echo "FAILED: $name: pkg-config"; fail=1; return; }
      # shellcheck disable=SC2086  # the flags are words
      "$cxx" -std=c++20 -o "$work/$name" "$work/prog.cpp" $flags ||
        { echo "FAILED: $name: the program does not build with: $flags"; fail=1; return; }
      out=$("$work/$name")
      check "$name: the program merges (got: $out)" test "$out" = "$expected"
    }
    install_and_run prefix "" "$work/P"
    install_and_run destdir "$work/D" /opt/storlane
    check "nothing was installed outside DESTDIR" test ! -e /opt/storlane/include/storlane/mergetexts.h
    check "the programs are not part of the component" test ! -e "$work/P/bin/korsite-merge"
    ;;
  *) echo "usage: merge_library_test.sh links|install BUILD [CXX]" >&2; exit 2 ;;
esac
[ $fail -eq 0 ] && echo "merge_library_test $mode: all checks passed"
exit $fail
