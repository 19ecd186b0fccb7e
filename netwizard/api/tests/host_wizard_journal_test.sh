#!/bin/sh
# A wizard killed during the mail test leaves its test scripts in the shop's cgi-bin;
# the local journal names them, and the next start of the wizard removes them from the
# server and clears the journal. An entry of a wizard still running is left alone.
# usage: host_wizard_journal_test.sh STORLANE_HOST    (run by tests/rig/with-rig.sh ftp,http,smtp)
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "host_wizard_journal_test.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
host=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
export QT_QPA_PLATFORM=offscreen KOR_UI_ANSWERS= KOR_UI_LOG="$work/ui.log"
sh "$here/../../../tests/rig/wizard-test-servers.sh" "$host" "$work/home" || exit 1
cgibin="$KOR_RIG_WWW/cgi-bin"
journal="$work/home/NetSetupWizard-uploads.journal"
shop="--set FtpServerAddress=127.0.0.1:$KOR_RIG_FTP_PORT --set FtpUserName=$KOR_RIG_SITE_USER"
shop="$shop --set FtpPassword=$KOR_RIG_SITE_PASSWORD --set EmailAddress=shop@example.com"
mail="tick:VendorMailFlag,tick:SmtpAuthRequired,type:SmtpUserName=$KOR_RIG_SMTP_USER"
mail="$mail,type:SmtpPassword=$KOR_RIG_SMTP_PASSWORD,next"
press="untick:ConfigureNewSettings,next,type:WebSiteUrl=http://127.0.0.1:$KOR_RIG_HTTP_PORT/,next"
press="$press,type:CgiScriptId=77,next,$mail,finish"
ls "$cgibin" > "$work/before.txt"

# Killed right after the mail test's second file (the SMTP module) went up.
# shellcheck disable=SC2086
KOR_TEST_WIZARD_KILL_AFTER_UPLOAD=KorvaneSMTPAuth.pm \
  "$host" --home "$work/home" wizard --init $shop --run --press "$press" > "$work/killed.out" 2> "$work/killed.err"
rc=$?
ls "$cgibin" > "$work/killed.txt"
left=$(comm -13 "$work/before.txt" "$work/killed.txt")
if [ $rc -ne 137 ] || [ "$(echo "$left" | grep -c .)" -lt 2 ] || [ ! -s "$journal" ]; then
  echo "killed pass: exit $rc, left on the server: $left"; cat "$work/killed.err"; fail=1
fi
for name in $left; do
  if ! grep -q "	$name\$" "$journal"; then echo "the journal does not name $name"; fail=1; fi
done

# An entry of a wizard that is still running (this shell) stays, with its file.
printf '#!/usr/bin/perl\n' > "$cgibin/KorvaneStillRunning.pl"
printf 'upload\t%s\t127.0.0.1:%s\t%s\t/\t/public_html/cgi-bin/\tKorvaneStillRunning.pl\n' \
  $$ "$KOR_RIG_FTP_PORT" "$KOR_RIG_SITE_USER" >> "$journal"

# The next start: nobody is there, so the wizard is cancelled on its first page.
# shellcheck disable=SC2086
"$host" --home "$work/home" wizard --init $shop --run > "$work/next.out" 2> "$work/next.err"
ls "$cgibin" > "$work/after.txt"
left=$(comm -13 "$work/before.txt" "$work/after.txt")
if [ "$left" != "KorvaneStillRunning.pl" ]; then echo "after the next start, on the server: $left"; fail=1; fi
if [ "$(grep -c . "$journal")" -ne 1 ] || ! grep -q 'KorvaneStillRunning.pl$' "$journal"; then
  echo "the journal after the next start:"; cat "$journal"; fail=1
fi
rm -f "$cgibin/KorvaneStillRunning.pl"
exit $fail
