#!/bin/sh
# storlane-host wizard --run: the whole wizard from the introduction to Finish for each
# SSL mode and for a brochure-only site against the rig's shared host, given what a shop
# owner knows (the FTP account, the secure site's account, their e-mail address and,
# typed on the pages, the web site address, the script id and the mail login). Every
# other value is proved on the rig and must be the one it implies; the test message
# arrives, nothing is left on the server, and each page and the progress window are
# pictured. Then a pass that confirms each setting, an early stop and the usage errors.
# The settings of each pass are printed. A pass that fails takes back the catalog
# directory it made, and no pass leaves it writable for everybody.
# On either shared host of the rig: KOR_RIG_STACK=apache is Apache httpd with its
# cgi-bin beside the web root htdocs/ and Pure-FTPd; otherwise lighttpd, whose web
# root public_html/ holds the cgi-bin, and the Python FTP server.
# The shop's FTP account is on the rig's TLS-required FTP server (certificate from the
# rig's CA, named by the wizard's TlsCaFile setting) when the rig has it: then no
# password may cross its relay in the clear, and every login and data connection of
# the passes goes over TLS.
# usage: host_wizard_run_test.sh STORLANE_HOST    (run by tests/rig/with-rig.sh ftp,http,https,smtp[,ftptls])
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "host_wizard_run_test.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
host=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
export QT_QPA_PLATFORM=offscreen KOR_UI_ANSWERS= KOR_UI_LOG="$work/ui.log" KOR_CA_FILE="$KOR_RIG_HTTPS_CERT"
# The proxy's test servers and the mail program's server are the rig's.
sh "$here/../../../tests/rig/wizard-test-servers.sh" "$host" "$work/home" || exit 1
ftp="127.0.0.1:$KOR_RIG_FTP_PORT"
tls=""
if [ -n "${KOR_RIG_FTPS_REQUIRED_PORT:-}" ]; then
  ftp="127.0.0.1:$KOR_RIG_FTPS_REQUIRED_PORT"
  "$host" --home "$work/home" reg set 'HKLM\SOFTWARE\Korvane\Storlane\NetSetupWizard' TlsCaFile "$KOR_RIG_FTPS_CA" \
    >/dev/null || exit 1
  # SSL mode 1 requires TLS of both accounts; the others take the default (TLS when offered).
  tls="--set FtpTlsMode=2 --set SslFtpTlsMode=2"
fi
site="http://127.0.0.1:$KOR_RIG_HTTP_PORT/"
secureSite="https://127.0.0.1:$KOR_RIG_HTTPS_PORT/"
shop="--set FtpServerAddress=$ftp --set FtpUserName=$KOR_RIG_SITE_USER --set FtpPassword=$KOR_RIG_SITE_PASSWORD"
shop="$shop --set EmailAddress=shop@example.com"
secureShop="--set SslFtpServerAddress=$ftp --set SslFtpUserName=$KOR_RIG_SITE_USER"
secureShop="$secureShop --set SslFtpPassword=$KOR_RIG_SITE_PASSWORD --set EmailAddress=shop@example.com"
# The host's FTP account is kept: the introduction's "configure new settings" is unticked.
keep=untick:ConfigureNewSettings
# The mail page stops with the proposed server: mail to the shop, with the mail login.
mail="tick:VendorMailFlag,tick:SmtpAuthRequired,type:SmtpUserName=$KOR_RIG_SMTP_USER"
mail="$mail,type:SmtpPassword=$KOR_RIG_SMTP_PASSWORD,next"
mails() { ls "$KOR_RIG_MAIL_DIR" | grep -c '\.eml$'; }

# run NAME PAGES MAILS ARGS...: a run must finish, trace PAGES pages, save a picture of
# each and of the progress window, send MAILS test messages and leave nothing behind.
run() {
  name=$1 pages=$2 sent=$3
  shift 3
  before=$(mails)
  "$host" --home "$work/home" wizard --init "$@" --screenshot "$work/$name" > "$work/$name.out" 2> "$work/$name.err"
  rc=$?
  shown=$(grep -c '^Page: ' "$work/$name.out")
  pictures=$(ls "$work/$name" | grep -vc progress)
  if [ $rc -ne 0 ] || ! grep -q '^Result=12325$' "$work/$name.out" || [ "$shown" -ne "$pages" ] \
     || [ "$pictures" -ne "$pages" ] || ! ls "$work/$name" | grep -q progress; then
    echo "$name: exit $rc, $shown pages traced, $pictures pictures"; cat "$work/$name.out" "$work/$name.err"; fail=1
  fi
  if [ $(( $(mails) - before )) -ne "$sent" ]; then echo "$name: $(( $(mails) - before )) mails, not $sent"; fail=1; fi
  left=$(find "$KOR_RIG_DIR" -name 'Korvane*')
  if [ -n "$left" ]; then echo "$name: left on the server: $left"; fail=1; fi
  # The shop's scripts run as the account's owner here: nobody else needs to write.
  if [ "$(stat -c %a "$KOR_RIG_WWW/kcatalog" 2>/dev/null)" = 777 ]; then
    echo "$name: the catalog directory is writable for everybody"; fail=1
  fi
  echo "== $name: the settings"
  sed -n '/^Result=/,/^\[/{/^\[/d;/=$/d;p}' "$work/$name.out"
}

# expect NAME LINE...: the run's output holds each line.
expect() {
  name=$1
  shift
  for line in "$@"; do
    if ! grep -qxF -- "$line" "$work/$name.out"; then echo "$name: no line '$line'"; fail=1; fi
  done
}

# Where the shop's folders are on this host, as the FTP account and the scripts see them.
if [ "${KOR_RIG_STACK:-}" = apache ]; then
  cgiFolder=/cgi-bin/ catalogFolder=/htdocs/kcatalog/ scriptsCatalog=../htdocs/kcatalog/
else
  cgiFolder=/public_html/cgi-bin/ catalogFolder=/public_html/kcatalog/ scriptsCatalog=../kcatalog/
fi
# What the rig implies for the shop's site (NAME prefix: "" or "Ssl"; SITE: its address).
implied() {
  expect "$1" "${2}CgiBinUrl=${3}cgi-bin/" "${2}CatalogUrl=${3}kcatalog/" "${2}FtpPathToCgiBin=$cgiFolder" \
    "${2}CgiPathFromCgiBinToCatalog=$scriptsCatalog" "${2}FtpTransferMode=1" "${2}Codebase=./"
}
common() {
  expect "$1" "HttpProxyMode=0" "FtpProxyMode=0" "PerlPath=/usr/bin/perl" "CgiExtension=.pl" \
    "FtpPathFromCgiBinToCatalog=$catalogFolder" "ScriptExecutionDirectoryState=1" "MD5InstalledState=1" \
    "NonParsedHeadersState=1" "VendorMailFlag=1" "EmailAddress=shop@example.com" \
    "SmtpServerAddress=127.0.0.1:$KOR_RIG_SMTP_PORT" "SmtpAuthRequired=1" "SmtpUserName=$KOR_RIG_SMTP_USER" \
    "Progress: Email Setup... done" "Page: Review"
}

# A pass that fails at its end (the mail login is wrong, and the script ends there)
# takes back the catalog directory it made.
rm -rf "$KOR_RIG_WWW/kcatalog"
badMail="tick:VendorMailFlag,tick:SmtpAuthRequired,type:SmtpUserName=$KOR_RIG_SMTP_USER,type:SmtpPassword=wrong,next"
# shellcheck disable=SC2086
"$host" --home "$work/home" wizard --init $shop --run \
  --press "$keep,next,type:WebSiteUrl=$site,next,type:CgiScriptId=77,next,$badMail" > "$work/failed.out" 2>&1
if ! grep -q '^Result=2$' "$work/failed.out" || ! grep -q '^Page: Mail Server' "$work/failed.out" \
   || [ -e "$KOR_RIG_WWW/kcatalog" ]; then
  echo "failed pass: the catalog directory stayed or the pass did not reach the mail page"; cat "$work/failed.out"; fail=1
fi

# Passed by themselves: proxy, ISP, FTP account, FTP directories, CGI-BIN, Perl, catalog.
# shellcheck disable=SC2086
run mode0 5 1 $shop --run --press "$keep,next,type:WebSiteUrl=$site,next,type:CgiScriptId=77,next,$mail,finish"
common mode0
implied mode0 "" "$site"
expect mode0 "FtpServerAddress=$ftp" "WebSiteUrl=$site" "CgiScriptId=77" "Progress: FTP Directory Paths... done"

# The secure site listens on a port of its own: another server, with its own pages.
# shellcheck disable=SC2086
run mode1 7 1 $shop $secureShop $tls --ssl-mode 1 --run \
  --press "$keep,next,choose:DifferentServers,tick:ConfirmSslUsage,next,type:WebSiteUrl=$site,next,type:WebSiteUrl=$secureSite,next,next,$mail,finish"
common mode1
implied mode1 "" "$site"
implied mode1 Ssl "$secureSite"
expect mode1 "Page: SSL Security" "Page: Secure Server Web Site Address" "SslFtpServerAddress=$ftp" "WebSiteUrl=$site"

# The whole site under SSL: the pages work on the secure record; the main one mirrors it.
# shellcheck disable=SC2086
run mode2 5 1 $secureShop --ssl-mode 2 --run --press "$keep,next,type:WebSiteUrl=$secureSite,next,next,$mail,finish"
common mode2
implied mode2 "" "$secureSite"
expect mode2 "FtpServerAddress=$ftp" "SslFtpServerAddress=$ftp" "WebSiteUrl=$secureSite"

# shellcheck disable=SC2086
run brochure 3 0 $shop --brochure --run --press "$keep,next,type:WebSiteUrl=${site}kcatalog,next,finish"
expect brochure "FtpUserName=$KOR_RIG_SITE_USER" "WebSiteUrl=$site" "FtpPathFromCgiBinToCatalog=$catalogFolder"

# Confirm Each Setting: the same pass stops on every page, the values already found.
# shellcheck disable=SC2086
run confirm 11 1 $shop --run \
  --press "$keep,tick:ConfirmEachSetting,next,next,next,type:WebSiteUrl=$site,next,next,next,next,next,next,$mail,finish"
common confirm
implied confirm "" "$site"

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

if [ -n "$tls" ]; then
  expect mode0 "FtpTlsMode=1"
  expect mode1 "FtpTlsMode=2" "SslFtpTlsMode=2"
  if grep -qF -- "$KOR_RIG_SITE_PASSWORD" "$KOR_RIG_FTPS_WIRE"; then echo "the shop's password crossed the wire in the clear"; fail=1; fi
  if ! grep -q "^LOGIN [0-9]* $KOR_RIG_SITE_USER over TLS$" "$KOR_RIG_FTPS_LOG" || grep -q 'plain' "$KOR_RIG_FTPS_LOG" \
     || ! grep -q '^DATA [0-9]* TLS resumed$' "$KOR_RIG_FTPS_LOG" || grep -q 'new session' "$KOR_RIG_FTPS_LOG"; then
    echo "not every login and data connection went over TLS:"; sort "$KOR_RIG_FTPS_LOG" | uniq -c; fail=1
  fi
  echo "== FTP over TLS: $(grep -c '^LOGIN' "$KOR_RIG_FTPS_LOG") logins, $(grep -c '^DATA' "$KOR_RIG_FTPS_LOG") data connections, all over TLS"
fi

[ $fail -eq 0 ] && echo "host wizard run: all checks passed"
exit $fail
