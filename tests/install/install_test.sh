#!/usr/bin/env bash
# The installed programs work from wherever they were installed, and the Debian package
# says what it needs. Nothing outside a private temporary folder is changed: the
# package is unpacked with dpkg-deb -x, never installed into the machine.
#   install_test.sh prefix  BUILD   cmake --install BUILD --prefix P
#   install_test.sh destdir BUILD   DESTDIR=D cmake --install BUILD --prefix /opt/storlane
#   install_test.sh package BUILD   cpack -G DEB, unpacked into a scratch root
# In each case korsite-merge and `storlane-host demo upgrade` run from the installed
# paths, with a clean environment (nothing points back into the build tree).
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "install_test.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
mode=${1:?mode}
build=$(cd "${2:?build folder}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kor-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # DESCRIPTION COMMAND...
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}

# Runs the installed programs of ROOT/PREFIX (ROOT: where the files are, PREFIX: the
# prefix they were installed for).
run_installed() {
  local root=$1 prefix=$2 bin="$1$2/bin"
  check "korsite-merge is installed" test -x "$bin/korsite-merge"
  check "storlane-host is installed" test -x "$bin/storlane-host"
  for page in storlane-host korsite-merge KorSiteUpgrader; do
    check "man page $page" test -s "$root$prefix/share/man/man1/$page.1.gz"
  done
  check "icon" test -s "$root$prefix/share/icons/hicolor/scalable/apps/korsiteupgrader.svg"
  check "MIME package" test -s "$root$prefix/share/mime/packages/korsiteupgrader-mime.xml"
  local desktop="$root$prefix/share/applications/korsiteupgrader.desktop"
  check "desktop entry opens documents through the installed host" \
    grep -qx "Exec=$prefix/bin/storlane-host run-upgrader --document %f" "$desktop"
  if grep -q -- "$build" "$desktop"; then echo "FAILED: the desktop entry names the build folder"; fail=1; fi

  printf 'a\nb\nc\n' >"$work/o.txt"; printf 'a\nZ\nc\n' >"$work/u.txt"; printf 'a\nb\nc\nd\n' >"$work/n.txt"
  local merged
  merged=$(env -i PATH=/usr/bin:/bin "$bin/korsite-merge" "$work/o.txt" "$work/u.txt" "$work/n.txt" 2>/dev/null)
  check "korsite-merge merges" test "$merged" = "$(printf 'a\nZ\nc\nd')"
  check "korsite-merge answers --version" env -i PATH=/usr/bin:/bin "$bin/korsite-merge" --version

  local home="$work/home-$mode" out
  out=$(env -i PATH=/usr/bin:/bin HOME="$work" STORLANE_HOME="$home" "$bin/storlane-host" demo upgrade 2>&1)
  local rc=$?
  check "demo upgrade exits 0 (got $rc)" test $rc -eq 0
  check "demo upgrade ran the installed upgrader" grep -q "upgrader exit status 0" <<<"$out"
  check "demo upgrade wrote its document" test -s "$home/sites/DemoShop/upgrade.ksu"
  [ $fail -eq 0 ] || printf '%s\n' "$out"
  out=$(env -i PATH=/usr/bin:/bin HOME="$work" STORLANE_HOME="$home" "$bin/storlane-host" wizard --dump 2>&1)
  check "the installed host loads the installed wizard library" grep -q "^SslMode=0$" <<<"$out"
}

case "$mode" in
  prefix)
    log=$(cmake --install "$build" --prefix "$work/P" 2>&1) || { echo "$log"; exit 1; }
    check "no cache refresh outside a live tree" test -z "$(grep -i 'does not exist' <<<"$log")"
    run_installed "" "$work/P"
    ;;
  destdir)
    existed=no; [ -e /opt/storlane ] && existed=yes
    log=$(DESTDIR="$work/D" cmake --install "$build" --prefix /opt/storlane 2>&1) || { echo "$log"; exit 1; }
    [ $existed = yes ] || check "nothing written outside DESTDIR" test ! -e /opt/storlane
    run_installed "$work/D" /opt/storlane
    ;;
  package)
    log=$(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" 2>&1) || { echo "$log"; exit 1; }
    deb=$(ls "$work"/pkg/storlane-addons_*.deb 2>/dev/null | head -1)
    check "cpack made a .deb" test -n "$deb"
    [ -n "$deb" ] || exit 1
    depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')  # one name a line
    check "the package depends on the SQLite ODBC driver" grep -qx "libsqliteodbc" <<<"$depends"
    # Every library a packaged program or module needs directly comes from a package
    # the .deb depends on, and is present on this machine.
    dpkg-deb -x "$deb" "$work/root"
    needed=$(for f in $(find "$work/root" -type f); do
               readelf -d "$f" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
             done | sort -u)
    cache=$(ldconfig -p)
    for lib in $needed; do
      path=$(awk -v l="$lib" '$1 == l { print $NF; exit }' <<<"$cache")
      if [ -z "$path" ]; then echo "FAILED: $lib is needed but not installed"; fail=1; continue; fi
      pkg=$( (dpkg -S "$path" || dpkg -S "$(readlink -f "$path")") 2>/dev/null | head -1 | cut -d: -f1)
      if ! grep -Fqx "$pkg" <<<"$depends"; then
        echo "FAILED: $lib comes from '$pkg', which the package does not depend on"; fail=1
      fi
    done
    run_installed "$work/root" /usr
    ;;
  *) echo "usage: install_test.sh prefix|destdir|package BUILD" >&2; exit 2 ;;
esac

[ $fail -eq 0 ] && echo "install_test $mode: all checks passed"
exit $fail
