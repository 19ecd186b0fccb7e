#!/usr/bin/env bash
# wizard-bench.sh: how much one automatic wizard pass asks of the servers, and how long
# it takes on loopback. Starts its own rig (FTP commands logged) and runs the pass RUNS
# times (default 5) over the same records. Prints, per pass, the FTP commands (logins,
# uploads, chmods and deletes among them), the HTTP requests the web server saw and
# the mails sent, then the times (each, and the median) and the processor time the
# wizard's own process used in each. Nothing stays on the server.
#
#   wizard-bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: wizard-bench.sh BUILD_DIR [RUNS]}" && pwd)"
runs="${2:-5}"
envfile="$(mktemp /tmp/kor-bench-XXXXXX.env)"
trap 'bash "$here/rig.sh" stop --env "$envfile" >/dev/null 2>&1 || true; rm -f "$envfile"' EXIT

KOR_RIG_FTP_LOG=commands bash "$here/rig.sh" start --env "$envfile" --only ftp,http,smtp --watch $$ >/dev/null
# shellcheck disable=SC1090
. "$envfile"
ftplog="$KOR_RIG_DIR/ftp.log"
httplog="$KOR_RIG_DIR/access.log"
touch "$httplog"

count() { grep -ci -- "$1" "$2" || true; }
lines() { wc -l <"$1"; }
# The web server writes its log in bursts: wait until it has settled.
settle() {
  local before after
  after=$(lines "$httplog")
  while :; do
    before=$after; sleep 1.2; after=$(lines "$httplog")
    [ "$before" -eq "$after" ] && break
  done
}

times=()
cpus=()
for run in $(seq 1 "$runs"); do
  f0=$(count '<- ' "$ftplog"); u0=$(count '<- USER' "$ftplog"); s0=$(count '<- STOR' "$ftplog")
  c0=$(count '<- SITE CHMOD' "$ftplog"); d0=$(count '<- DELE' "$ftplog"); h0=$(lines "$httplog")
  m0=$(ls "$KOR_RIG_MAIL_DIR" | grep -c '\.eml$' || true)
  out="$("$build/tests/wizard-serverpass" "$envfile" "$build/share/storlane/wizard-data")" || {
    echo "wizard-bench: the pass did not reach the review page" >&2; echo "$out" >&2; exit 1; }
  settle
  times+=("$(sed -n 's/^Seconds=//p' <<<"$out")")
  cpus+=("$(sed -n 's/^OwnCpuSeconds=//p' <<<"$out")")
  if [ "$run" -eq 1 ]; then
    grep -v '^Seconds=\|^OwnCpuSeconds=' <<<"$out"
    echo "FtpCommands=$(( $(count '<- ' "$ftplog") - f0 ))"
    echo "FtpLogins=$(( $(count '<- USER' "$ftplog") - u0 ))"
    echo "FtpUploads=$(( $(count '<- STOR' "$ftplog") - s0 ))"
    echo "FtpChmods=$(( $(count '<- SITE CHMOD' "$ftplog") - c0 ))"
    echo "FtpDeletes=$(( $(count '<- DELE' "$ftplog") - d0 ))"
    echo "HttpRequests=$(( $(lines "$httplog") - h0 ))"
    echo "MailsSent=$(( $(ls "$KOR_RIG_MAIL_DIR" | grep -c '\.eml$' || true) - m0 ))"
  fi
  left="$(find "$KOR_RIG_WWW/cgi-bin" "$KOR_RIG_WWW/kcatalog" -mindepth 1 | wc -l)"
  if [ "$left" -ne 0 ]; then echo "wizard-bench: pass $run left $left files on the server" >&2; exit 1; fi
done
echo "Seconds=${times[*]}"
echo "OwnCpuSeconds=${cpus[*]}"
echo "MedianSeconds=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")"
echo "LeftOnServer=0"
