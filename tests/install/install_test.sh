#!/usr/bin/env bash
# The installed programs work from wherever they were installed, and the Debian package
# says what it needs. Nothing outside a private temporary folder is changed: the
# package is unpacked with dpkg-deb -x, never installed into the machine.
#   install_test.sh prefix  BUILD   cmake --install BUILD --prefix P
#   install_test.sh destdir BUILD   DESTDIR=D cmake --install BUILD --prefix /opt/storlane
#   install_test.sh package BUILD   cpack -G DEB, unpacked into a scratch root
# In each case korsite-merge, `storlane-host demo upgrade`, the wizard library and every
# payment module's configuration page (offscreen) run from the installed paths, with a
# clean environment (nothing points back into the build tree). The package is also
# checked with lintian: any error fails the test.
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
  open_payment_pages "$bin"
  check "the copyright file is installed" test -s "$root$prefix/share/doc/storlane-addons/copyright"
  check "nothing is installed into lib/ itself" test -z "$(find "$root$prefix/lib" -maxdepth 1 -type f)"
}

# Every payment module shows its configuration page from the installed tree: the
# modules load PspPages.so from their own folder. Offscreen, one provider row.
open_payment_pages() {
  local bin=$1 home="$work/psp-home-$mode" shots="$work/psp-shots-$mode" out rc id module
  local -a host=(env -i PATH=/usr/bin:/bin HOME="$work" STORLANE_HOME="$home" QT_QPA_PLATFORM=offscreen
                 XDG_RUNTIME_DIR="$work" "$bin/storlane-host")
  "${host[@]}" init >/dev/null 2>&1
  id=$("${host[@]}" psp provider add ProviderName=Test MerchantID=M-1 MerchantPassword=s3cret \
         ProviderURL=https://psp.example.com/ RemoteProcessScript=/cgi-bin/pay.pl PreAuthorizedAllowed=1 \
         AuthorizedAllowed=1 2>&1)
  check "a provider row is added ($id)" grep -qx '[0-9][0-9]*' <<<"$id"
  for module in RelayControl SignedPspControl AuthGatewayOcx PspControl CashPay; do
    out=$("${host[@]}" psp register "$module" 2>&1)
    check "$module registers from the installed tree ($out)" test "$out" = "$module registered"
    out=$("${host[@]}" psp show "$module" --provider "$id" --press validate --screenshot "$shots" 2>&1)
    rc=$?
    # 3: the page opened and Validate answered FALSE (a bare provider row); fine here.
    check "$module shows its page (exit $rc)" test $rc -eq 0 -o $rc -eq 3
    check "$module initialised its page" grep -qx "Initialise 0" <<<"$out"
    check "$module's page was drawn" test -s "$shots/$module-page.png"
    [ $rc -eq 0 ] || [ $rc -eq 3 ] || printf '%s\n' "$out"
  done
}

# lintian on the .deb: errors fail the test, warnings are shown.
run_lintian() {
  local deb=$1 report
  if ! command -v lintian >/dev/null 2>&1; then
    echo "FAILED: lintian is not installed (scripts/install-deps.sh test)"; fail=1; return
  fi
  report=$(lintian --no-cfg --display-level ">=warning" "$deb" 2>"$work/lintian.err")
  grep -v "root privileges" "$work/lintian.err" >&2
  [ -z "$report" ] || printf 'lintian:\n%s\n' "$report"
  if grep -q '^E: ' <<<"$report"; then echo "FAILED: lintian reports errors"; fail=1; fi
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
    check "the changelog is installed" test -s "$work/root/usr/share/doc/storlane-addons/changelog.gz"
    run_lintian "$deb"
    ;;
  *) echo "usage: install_test.sh prefix|destdir|package BUILD" >&2; exit 2 ;;
esac

[ $fail -eq 0 ] && echo "install_test $mode: all checks passed"
exit $fail
