#!/bin/sh
# storlane-host wizard: settings in, every getter and the summaries out.
# usage: host_wizard_test.sh STORLANE_HOST EXPECTED_DUMP
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "host_wizard_test.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
host=$1
expected=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

"$host" --home "$work/home" wizard --init 1 --ssl-mode 1 \
  --set DataDirectory=/opt/storlane/data --set 'RegistryLocation=Software\Korvane\Storlane7' \
  --set HttpProxyMode=2 --set HttpProxyServerAddress=proxy.lan --set HttpProxyPort=3128 \
  --set HttpProxyUserName=pu --set HttpProxyPassword=proxy-secret \
  --set FtpServerAddress=ftp.example.com --set FtpUserName=merchant --set FtpPassword=ftp-secret \
  --set FtpPathToCgiBin=cgi-bin --set FtpPathFromCgiBinToCatalog=../public_html/kcatalog \
  --set FtpTransferMode=1 --set CgiBinUrl=http://www.example.com/cgi-bin/ --set SslCgiBinUrl= \
  --set CgiScriptId=12 --set PerlPath=/usr/bin/perl --set CgiExtension=.pl \
  --set VendorMailFlag=1 --set SmtpServerAddress=mail.example.com --set EmailAddress=shop@example.com \
  --set SmtpAuthRequired=1 --set SmtpUserName=mailer --set SmtpPassword=mail-secret \
  --set 'CustomPrompt=3,Subject: %s test' --set ISPFileData=isp.cfg,1 \
  --set SslFtpPassword=ssl-secret --set SslFtpTlsMode=2 --dump > "$work/dump.txt" 2> "$work/err.txt"
rc=$?
if [ $rc -ne 0 ]; then echo "dump exited $rc"; cat "$work/err.txt"; fail=1; fi
if ! diff -u "$expected" "$work/dump.txt"; then fail=1; fi
if grep -q -- '-secret' "$work/dump.txt"; then echo "a password was printed in the clear"; fail=1; fi

# Without --dump the wizard runs; offscreen with nothing to do, it is cancelled.
QT_QPA_PLATFORM=offscreen "$host" --home "$work/home" wizard --init > "$work/run.txt" 2> "$work/err.txt"
rc=$?
if [ $rc -ne 1 ] || [ "$(cat "$work/run.txt")" != "Result=2" ]; then
  echo "wizard run: exit $rc, output:"; cat "$work/run.txt" "$work/err.txt"; fail=1
fi

# Bad input (an unknown setting or option, a value outside the setter's range) is refused
# with exit status 2 and a message.
for bad in "--set NoSuchSetting=1" "--set HttpProxyPort=70000" "--set FtpTransferMode=x" "--set CustomPrompt=text" \
           "--ssl-mode 3" "--set HttpProxyMode=3" "--set FtpTransferMode=2" "--set FtpTlsMode=3" "--bogus"; do
  # shellcheck disable=SC2086
  "$host" --home "$work/home" wizard $bad --dump > /dev/null 2> "$work/err.txt"
  rc=$?
  if [ $rc -ne 2 ] || [ ! -s "$work/err.txt" ]; then echo "'$bad' gave exit $rc"; fail=1; fi
done

# A missing library is reported, not a crash.
KOR_LIB_DIR="$work/nowhere" "$host" --home "$work/home" wizard --dump > /dev/null 2> "$work/err.txt"
rc=$?
if [ $rc -ne 1 ] || ! grep -q 'cannot load the wizard library' "$work/err.txt"; then
  echo "missing library: exit $rc"; cat "$work/err.txt"; fail=1
fi

[ $fail -eq 0 ] && echo "host wizard: all checks passed"
exit $fail
