#!/usr/bin/env bash
# wizard-bench-tls.sh: how much one automatic wizard pass asks of the servers, and how long
# it takes on loopback. Starts its own rig (FTP commands logged) and runs the pass RUNS
# times (default 5) over the same records: the build's wizard-serverpass (the web server
# pages), the same program's whole wizard ("| whole": proxy and FTP pages first, from
# what a shop owner knows), the whole wizard with the shop's account on the rig's FTP
# server that requires TLS ("| whole-tls": every login and data connection over TLS)
# and, when given, a BASELINE program of the first kind (an earlier build) in turn with
# them. Prints
# for each program, per pass, the FTP commands (logins, uploads, chmods and deletes
# among them), the HTTP requests the web server saw and the mails sent, then the times
# (each, and the median) and the processor time the wizard's own process used in each.
# Nothing stays on the server.
#
#   wizard-bench-tls.sh BUILD_DIR [RUNS] [BASELINE]
set -euo pipefail
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "wizard-bench-tls.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: wizard-bench-tls.sh BUILD_DIR [RUNS] [BASELINE]}" && pwd)"
runs="${2:-5}"
programs=("$build/tests/wizard-serverpass" "$build/tests/wizard-serverpass|whole"
          "$build/tests/wizard-serverpass|whole-tls")
[ -n "${3:-}" ] && programs=("$3" "${programs[@]}")
data="$build/share/storlane/wizard-data"
envfile="$(mktemp /tmp/kor-bench-XXXXXX.env)"
home="$(mktemp -d /tmp/kor-bench-home-XXXXXX)"
trap 'bash "$here/rig.sh" stop --env "$envfile" >/dev/null 2>&1 || true; rm -rf "$envfile" "$home"' EXIT

KOR_RIG_FTP_LOG=commands bash "$here/rig.sh" start --env "$envfile" --only ftp,http,smtp,ftptls --watch $$ >/dev/null
set -a
# shellcheck disable=SC1090
. "$envfile"
set +a
# The proxy page's test servers (and the mail program's server) are the rig's.
sh "$here/wizard-test-servers.sh" "$build/bin/storlane-host" "$home"
export KOR_REGISTRY="$home/registry.reg"
ftplog="$KOR_RIG_DIR/ftp.log"
tlslog="$KOR_RIG_DIR/ftptls-server.log"  # the FTP over TLS servers' commands
httplog="$KOR_RIG_DIR/access.log"
touch "$httplog"
# The web server writes its log in bursts; a hang-up makes it write what it holds.
webserver=""
for pid in $KOR_RIG_PIDS; do [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = lighttpd ] && webserver=$pid; done

count() { cat "$@" 2>/dev/null | grep -ci -- "$1" || true; }
lines() { wc -l <"$1"; }
mails() { ls "$KOR_RIG_MAIL_DIR" | grep -c '\.eml$' || true; }
counters() {
  echo "$(count '<- ' "$ftplog" "$tlslog") $(count '<- USER' "$ftplog" "$tlslog")" \
       "$(count '<- STOR' "$ftplog" "$tlslog") $(count '<- SITE CHMOD' "$ftplog" "$tlslog")" \
       "$(count '<- DELE' "$ftplog" "$tlslog") $(lines "$httplog") $(mails)"
}

declare -A times cpus
for run in $(seq 1 "$runs"); do
  for program in "${programs[@]}"; do
    read -r -a before <<<"$(counters)"
    prog=${program%%|*} mode=${program#*|}
    [ "$mode" = "$program" ] && mode=
    # shellcheck disable=SC2086
    out="$("$prog" "$envfile" "$data" $mode)" || {
      echo "wizard-bench: $program did not reach the review page" >&2; echo "$out" >&2; exit 1; }
    kill -HUP "$webserver"; sleep 0.3
    read -r -a after <<<"$(counters)"
    times[$program]+="$(sed -n 's/^Seconds=//p' <<<"$out") "
    cpus[$program]+="$(sed -n 's/^OwnCpuSeconds=//p' <<<"$out") "
    if [ "$run" -eq 1 ]; then
      echo "== $program"
      grep -v '^Seconds=\|^OwnCpuSeconds=' <<<"$out"
      i=0
      for name in FtpCommands FtpLogins FtpUploads FtpChmods FtpDeletes HttpRequests MailsSent; do
        echo "$name=$(( after[i] - before[i] ))"; i=$((i + 1))
      done
    fi
    left="$(find "$KOR_RIG_WWW/cgi-bin" "$KOR_RIG_WWW/kcatalog" -mindepth 1 | wc -l)"
    if [ "$left" -ne 0 ]; then echo "wizard-bench: $program left $left files on the server" >&2; exit 1; fi
  done
done
for program in "${programs[@]}"; do
  echo "== $program"
  echo "Seconds=${times[$program]% }"
  echo "OwnCpuSeconds=${cpus[$program]% }"
  # shellcheck disable=SC2086
  echo "MedianSeconds=$(printf '%s\n' ${times[$program]} | sort -n | sed -n "$(( (runs + 1) / 2 ))p")"
done
echo "LeftOnServer=0"
