#!/bin/sh
# storlane-host wizard --run: the wizard for each SSL mode and for a brochure-only site
# up to the first page that needs a web server, with values typed on the pages, the
# trace, the values read back and the pictures; then its usage errors.
# usage: host_wizard_run_test.sh STORLANE_HOST
set -u
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
export QT_QPA_PLATFORM=offscreen KOR_UI_ANSWERS= KOR_UI_LOG="$work/ui.log"

nexts() { i=0; s=; while [ $i -lt "$1" ]; do s="$s,next"; i=$((i + 1)); done; echo "${s#,}"; }

# run NAME PAGES ARGS...: a run cancelled on the web site address page (the pages from
# there on prove their values on a web server: tests/rig/wizard-e2e.sh runs the whole
# wizard against the test rig) must trace PAGES pages, save a picture of each and of
# the progress window, and print the values the pages left.
run() {
  name=$1 pages=$2
  shift 2
  "$host" --home "$work/home" wizard --init "$@" --screenshot "$work/$name" > "$work/$name.out" 2> "$work/$name.err"
  rc=$?
  shown=$(grep -c '^Page: ' "$work/$name.out")
  pictures=$(ls "$work/$name" | grep -vc progress)
  if [ $rc -ne 1 ] || ! grep -q '^Result=2$' "$work/$name.out" || [ "$shown" -ne "$pages" ] \
     || [ "$pictures" -ne "$pages" ] || ! ls "$work/$name" | grep -q progress \
     || [ "$(grep '^Page: ' "$work/$name.out" | tail -n 1)" != "Page: Web Site Address" ]; then
    echo "$name: exit $rc, $shown pages traced, $pictures pictures"; cat "$work/$name.out" "$work/$name.err"; fail=1
  fi
}

# expect NAME LINE: the run's output holds the line.
expect() {
  if ! grep -qxF -- "$2" "$work/$1.out"; then echo "$1: no line '$2'"; fail=1; fi
}

run mode0 5 --run --press "next,next,next,type:FtpServerAddress=ftp.shop.invalid,type:FtpUserName=merchant,next,cancel"
expect mode0 "FtpServerAddress=ftp.shop.invalid"
expect mode0 "FtpUserName=merchant"
expect mode0 "Progress: Proxy Setup... done"
expect mode0 "Progress: FTP Setup... done"

run mode1 7 --ssl-mode 1 --run --press "next,tick:ConfirmSslUsage,tick:DifferentFtp,next,next,next,type:FtpServerAddress=ftp.shop.invalid,next,type:FtpServerAddress=ftp.secure.shop.invalid,next,cancel"
expect mode1 "Page: SSL Security"
expect mode1 "Page: Secure Server FTP Account"
expect mode1 "FtpServerAddress=ftp.shop.invalid"
expect mode1 "SslFtpServerAddress=ftp.secure.shop.invalid"

run mode2 5 --ssl-mode 2 --run --press "next,choose:HttpProxyNamed,type:HttpProxyServerAddress=proxy.lan,next,next,type:FtpServerAddress=ftp.secure.shop.invalid,next,cancel"
expect mode2 "FtpServerAddress=ftp.secure.shop.invalid"
expect mode2 "SslFtpServerAddress=ftp.secure.shop.invalid"
expect mode2 "HttpProxyMode=2"
expect mode2 "HttpProxyServerAddress=proxy.lan"

run brochure 5 --brochure --run --press "next,next,next,type:FtpUserName=merchant,next,cancel"
expect brochure "FtpUserName=merchant"

# A script that stops early: cancelled offscreen, the records as the pages left them.
"$host" --home "$work/home" wizard --init --run --press "next,choose:HttpProxyNamed,next" > "$work/early.out" 2> "$work/early.err"
rc=$?
if [ $rc -ne 1 ] || ! grep -q '^Result=2$' "$work/early.out" || ! grep -q '^HttpProxyMode=2$' "$work/early.out" \
   || ! grep -q 'no action left on page "Select ISP"' "$work/early.err"; then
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
