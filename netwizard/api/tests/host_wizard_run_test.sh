#!/bin/sh
# storlane-host wizard --run: the whole wizard from the introduction to Finish for each
# SSL mode and for a brochure-only site, against the rig's shop account (the proxy,
# FTP account and FTP directories pages prove their settings there and pass on their
# own), with values typed on the pages, the trace, the values read back and the
# pictures; then its usage errors.
# usage: host_wizard_run_test.sh STORLANE_HOST    (run by tests/rig/with-rig.sh ftp,http)
set -u
host=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
export QT_QPA_PLATFORM=offscreen KOR_UI_ANSWERS= KOR_UI_LOG="$work/ui.log"
sh "$here/../../../tests/rig/wizard-test-servers.sh" "$host" "$work/home" || exit 1
site="http://127.0.0.1:$KOR_RIG_HTTP_PORT/"
shop="--set FtpServerAddress=127.0.0.1:$KOR_RIG_FTP_PORT --set FtpUserName=$KOR_RIG_SITE_USER"
shop="$shop --set FtpPassword=$KOR_RIG_SITE_PASSWORD"
secureShop="--set SslFtpServerAddress=127.0.0.1:$KOR_RIG_FTP_PORT --set SslFtpUserName=$KOR_RIG_SITE_USER"
secureShop="$secureShop --set SslFtpPassword=$KOR_RIG_SITE_PASSWORD"
# The host's FTP account is kept: the introduction's "configure new settings" is unticked.
keep=untick:ConfigureNewSettings

nexts() { i=0; s=; while [ $i -lt "$1" ]; do s="$s,next"; i=$((i + 1)); done; echo "${s#,}"; }

# run NAME PAGES ARGS...: a run must finish, trace PAGES pages and save a picture of each.
run() {
  name=$1 pages=$2
  shift 2
  "$host" --home "$work/home" wizard --init "$@" --screenshot "$work/$name" > "$work/$name.out" 2> "$work/$name.err"
  rc=$?
  shown=$(grep -c '^Page: ' "$work/$name.out")
  pictures=$(ls "$work/$name" | grep -vc progress)
  if [ $rc -ne 0 ] || ! grep -q '^Result=12325$' "$work/$name.out" || [ "$shown" -ne "$pages" ] \
     || [ "$pictures" -ne "$pages" ] || ! ls "$work/$name" | grep -q progress; then
    echo "$name: exit $rc, $shown pages traced, $pictures pictures"; cat "$work/$name.out" "$work/$name.err"; fail=1
  fi
  left=$(find "$KOR_RIG_DIR" -name 'Korvane*')
  if [ -n "$left" ]; then echo "$name: left on the server: $left"; fail=1; fi
}

# expect NAME LINE: the run's output holds the line.
expect() {
  if ! grep -qxF -- "$2" "$work/$1.out"; then echo "$1: no line '$2'"; fail=1; fi
}

# Passed by themselves: proxy, ISP, FTP account, FTP directories.
# shellcheck disable=SC2086
run mode0 8 $shop --run --press "$keep,next,type:WebSiteUrl=$site,$(nexts 4),type:CgiScriptId=77,next,tick:VendorMailFlag,type:EmailAddress=shop@example.com,next,finish"
expect mode0 "CgiScriptId=77"
expect mode0 "VendorMailFlag=1"
expect mode0 "EmailAddress=shop@example.com"
expect mode0 "HttpProxyMode=0"
expect mode0 "FtpTransferMode=1"
expect mode0 "FtpPathToCgiBin=/public_html/cgi-bin/"
expect mode0 "FtpPathFromCgiBinToCatalog=/public_html/kcatalog/"
expect mode0 "CatalogUrl=${site}kcatalog/"
expect mode0 "Progress: Proxy Setup... done"
expect mode0 "Progress: FTP Directory Paths... done"
expect mode0 "Progress: Email Setup... done"
expect mode0 "Page: Review"

# The secure server is the same one: its FTP account and directories pages take the
# main account's and are never shown.
# shellcheck disable=SC2086
run mode1 12 $shop --ssl-mode 1 --run --press "$keep,next,tick:ConfirmSslUsage,next,type:WebSiteUrl=$site,$(nexts 9),finish"
expect mode1 "Page: SSL Security"
expect mode1 "Page: Secure Server Path"
expect mode1 "FtpServerAddress=127.0.0.1:$KOR_RIG_FTP_PORT"
expect mode1 "SslFtpServerAddress=127.0.0.1:$KOR_RIG_FTP_PORT"
expect mode1 "SslFtpPathToCgiBin=/public_html/cgi-bin/"

# The whole site under SSL: the server's pages work on the secure record, mirrored.
# shellcheck disable=SC2086
run mode2 8 $secureShop --ssl-mode 2 --run --press "$keep,next,type:WebSiteUrl=$site,$(nexts 5),next,finish"
expect mode2 "FtpServerAddress=127.0.0.1:$KOR_RIG_FTP_PORT"
expect mode2 "SslFtpServerAddress=127.0.0.1:$KOR_RIG_FTP_PORT"
expect mode2 "FtpPathToCgiBin=/public_html/cgi-bin/"

# shellcheck disable=SC2086
run brochure 3 $shop --brochure --run --press "$keep,next,type:WebSiteUrl=${site}kcatalog,next,finish"
expect brochure "FtpUserName=$KOR_RIG_SITE_USER"
expect brochure "WebSiteUrl=$site"
expect brochure "FtpPathToCgiBin=./"

# A wrong password stops the pass on the FTP account page; when the script ends there,
# the wizard is cancelled offscreen and shows the records as the pages left them.
"$host" --home "$work/home" wizard --init $shop --set FtpPassword=wrong --run --press "$keep,next" \
  > "$work/early.out" 2> "$work/early.err"
rc=$?
if [ $rc -ne 1 ] || ! grep -q '^Result=2$' "$work/early.out" || ! grep -q '^HttpProxyMode=0$' "$work/early.out" \
   || ! grep -q 'no action left on page "FTP Account"' "$work/early.err"; then
  echo "early stop: exit $rc"; cat "$work/early.out" "$work/early.err"; fail=1
fi

# Help, and usage errors that name the argument and exit 2.
"$host" wizard --help > "$work/help.txt"
if [ $? -ne 0 ] || ! grep -q -- '--press ACTIONS' "$work/help.txt"; then echo "wizard --help"; fail=1; fi
for case in "--press next|--press" "--screenshot $work/x|--screenshot" "--run --press jump|jump" "--run --dump|--dump" \
            "--run --press|--press" "--bogus|--bogus"; do
  bad=${case%%|*}
  word=${case##*|}
  # shellcheck disable=SC2086
  "$host" --home "$work/home" wizard $bad > /dev/null 2> "$work/err.txt"
  rc=$?
  if [ $rc -ne 2 ] || ! grep -qF -- "$word" "$work/err.txt" || ! grep -q '^usage: storlane-host wizard' "$work/err.txt"; then
    echo "'$bad' gave exit $rc:"; cat "$work/err.txt"; fail=1
  fi
done

[ $fail -eq 0 ] && echo "host wizard run: all checks passed"
exit $fail
