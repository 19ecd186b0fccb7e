#!/usr/bin/env bash
# wizard-bench.sh: how much one automatic wizard pass asks of the servers, and how long
# it takes on loopback, on both of the rig's shared hosts (lighttpd with the Python FTP
# server, Apache httpd with Pure-FTPd). For each host it starts that rig with a relay
# of ours (relay.py) in front of the FTP server, which holds back every greeting
# KOR_BENCH_GREETING_DELAY seconds (default 0.2) as hosts do against password guessing,
# and one in front of the web server; both count connections, the FTP one also the
# commands. It runs the whole wizard of the build's wizard-serverpass (proxy, FTP and
# web server pages, from what a shop owner knows, SSL mode 0) RUNS times (default 5)
# and, when given, a BASELINE program of the same kind (an earlier build, with its own
# test files in BASELINE_DATA) in turn with it. Prints for each host and program, per
# pass: FTP connections, logins and commands (uploads, chmods and deletes among them),
# HTTP connections and requests, mails; then the times (each, and the median) and the
# processor time of the wizard's own process. Nothing stays on the server.
#
#   wizard-bench.sh BUILD_DIR [RUNS] [BASELINE BASELINE_DATA]
set -euo pipefail
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "wizard-bench.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: wizard-bench.sh BUILD_DIR [RUNS] [BASELINE BASELINE_DATA]}" && pwd)"
runs="${2:-5}"
delay="${KOR_BENCH_GREETING_DELAY:-0.2}"
programs=("$build/tests/wizard-serverpass|$build/share/storlane/wizard-data")
[ -n "${3:-}" ] && programs=("$3|${4:?BASELINE_DATA: the baseline program test files}" "${programs[@]}")
envfile="$(mktemp /tmp/kor-bench-XXXXXX.env)"
home="$(mktemp -d /tmp/kor-bench-home-XXXXXX)"
relays=""
rig=""
cleanup() {
  for pid in $relays; do kill "$pid" 2>/dev/null || true; done
  [ -n "$rig" ] && bash "$rig" stop --env "$envfile" >/dev/null 2>&1 || true
  rm -rf "$envfile" "$envfile.relayed" "$home"
}
trap cleanup EXIT

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
count() { grep -c -- "$1" "$2" || true; }
lines() { wc -l <"$1"; }
mails() { ls "$KOR_RIG_MAIL_DIR" | grep -c '\.eml$' || true; }

# relay NAME TARGET_PORT DELAY [ftp]: starts relay.py on a free port; sets relayPort.
relay() {
  relayPort="$(free_port)"
  /usr/bin/python3 "$here/relay.py" "$relayPort" "$2" "$3" "$KOR_RIG_DIR/relay-$1.log" ${4:-} \
    >/dev/null 2>&1 </dev/null &
  relays="$relays $!"
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$relayPort") 2>/dev/null && break
    sleep 0.05
  done
}

bench_stack() {
  local stack="$1"
  rig="$here/rig.sh"
  [ "$stack" = apache ] && rig="$here/rig-apache.sh"
  KOR_RIG_FTP_LOG=commands bash "$rig" start --env "$envfile" --only ftp,http,smtp --watch $$ >/dev/null
  set -a
  # shellcheck disable=SC1090
  . "$envfile"
  set +a
  : >"$KOR_RIG_DIR/relay-ftp.log"
  : >"$KOR_RIG_DIR/relay-http.log"
  relay ftp "$KOR_RIG_FTP_PORT" "$delay" ftp
  KOR_RIG_FTP_PORT=$relayPort
  relay http "$KOR_RIG_HTTP_PORT" 0
  KOR_RIG_HTTP_PORT=$relayPort
  # What the pass sees: the relays in place of the servers.
  sed -e "s/^KOR_RIG_FTP_PORT=.*/KOR_RIG_FTP_PORT=$KOR_RIG_FTP_PORT/" \
      -e "s/^KOR_RIG_HTTP_PORT=.*/KOR_RIG_HTTP_PORT=$KOR_RIG_HTTP_PORT/" "$envfile" >"$envfile.relayed"
  rm -rf "$home" && mkdir -p "$home"
  # The proxy page's test servers, the scripts' outbound HTTP test and the mail
  # program's server are the rig's.
  sh "$here/wizard-test-servers.sh" "$build/bin/storlane-host" "$home"
  export KOR_REGISTRY="$home/registry.reg"
  local ftplog="$KOR_RIG_DIR/relay-ftp.log" httplog="$KOR_RIG_DIR/relay-http.log" weblog="$KOR_RIG_DIR/access.log"
  touch "$weblog"
  # lighttpd writes its log in bursts; a hang-up makes it write what it holds.
  local webserver=""
  for pid in $KOR_RIG_PIDS; do [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = lighttpd ] && webserver=$pid; done
  counters() {
    echo "$(count '^connection' "$ftplog") $(count '^<- USER' "$ftplog") $(count '^<- ' "$ftplog")" \
         "$(count '^<- STOR' "$ftplog") $(count '^<- SITE' "$ftplog") $(count '^<- DELE' "$ftplog")" \
         "$(count '^connection' "$httplog") $(lines "$weblog") $(mails)"
  }
  declare -A times cpus
  for run in $(seq 1 "$runs"); do
    for program in "${programs[@]}"; do
      local prog=${program%%|*} data=${program#*|}
      read -r -a before <<<"$(counters)"
      out="$("$prog" "$envfile.relayed" "$data" whole)" || {
        echo "wizard-bench: $prog did not reach the review page on $stack" >&2; echo "$out" >&2; exit 1; }
      [ -n "$webserver" ] && kill -HUP "$webserver"
      sleep 0.3
      read -r -a after <<<"$(counters)"
      times[$prog]+="$(sed -n 's/^Seconds=//p' <<<"$out") "
      cpus[$prog]+="$(sed -n 's/^OwnCpuSeconds=//p' <<<"$out") "
      if [ "$run" -eq 1 ]; then
        echo "== $stack: $prog"
        grep -v '^Seconds=\|^OwnCpuSeconds=' <<<"$out"
        local i=0
        for name in FtpConnections FtpLogins FtpCommands FtpUploads FtpChmods FtpDeletes HttpConnections \
                    HttpRequests MailsSent; do
          echo "$name=$(( after[i] - before[i] ))"; i=$((i + 1))
        done
      fi
      left="$(find "$KOR_RIG_DIR" -name 'Korvane*' | wc -l)"
      if [ "$left" -ne 0 ]; then echo "wizard-bench: $prog left $left files on $stack" >&2; exit 1; fi
    done
  done
  for program in "${programs[@]}"; do
    local prog=${program%%|*}
    echo "== $stack: $prog"
    echo "Seconds=${times[$prog]% }"
    echo "OwnCpuSeconds=${cpus[$prog]% }"
    # shellcheck disable=SC2086
    echo "MedianSeconds=$(printf '%s\n' ${times[$prog]} | sort -n | sed -n "$(( (runs + 1) / 2 ))p")"
  done
  for pid in $relays; do kill "$pid" 2>/dev/null || true; done
  relays=""
  bash "$rig" stop --env "$envfile" >/dev/null
  rig=""
}

echo "GreetingDelaySeconds=$delay"
for stack in lighttpd apache; do bench_stack "$stack"; done
echo "LeftOnServer=0"
