# rigprocs.sh: what the two shared hosts of the rig (rig.sh, rig-apache.sh) do alike:
# their command line, free ports and passwords, waiting for a server's port, the
# watchdog, handing out the env file and the stop. Sourced by both, which set first:
#   rig_name          the script's name, in messages and for the watchdog
#   rig_all           the servers that start without --only
#   rig_default_env   the env file without --env and KOR_RIG_ENV
#   rig_bad_argument  printf format of the message for an unknown argument (%s: it)
#   rig_stop_rounds   how many 0.05 s rounds the stop waits for the servers to end
#   rig_port_address  "yes": a port that does not listen is named with its address
# and define start_rig. rig_command_line "$@" sets cmd, envfile, only and watch;
# rig_main then starts or stops.

rig_command_line() {
  cmd="${1:-}"
  shift || true
  envfile="${KOR_RIG_ENV:-$rig_default_env}"
  only="$rig_all"
  watch=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --env) envfile="$2"; shift 2 ;;
      --only) only="$2"; shift 2 ;;
      --watch) watch="$2"; shift 2 ;;
      # shellcheck disable=SC2059
      *) echo "$rig_name: $(printf "$rig_bad_argument" "$1")" >&2; exit 2 ;;
    esac
  done
  case "$envfile" in /*) ;; *) envfile="$PWD/$envfile" ;; esac  # the start moves into the rig's folder
}

wants() { case ",$only," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

free_ports() {  # prints N free TCP ports on 127.0.0.1
  /usr/bin/python3 - "$1" <<'PY'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
}

secret() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

wait_port_at() {  # ADDRESS PORT PID NAME
  for _ in $(seq 1 200); do
    if ! kill -0 "$3" 2>/dev/null; then echo "$rig_name: $4 did not start" >&2; return 1; fi
    if (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  if [ "${rig_port_address:-}" = yes ]; then
    echo "$rig_name: $4 is not listening on $1 port $2" >&2
  else
    echo "$rig_name: $4 is not listening on port $2" >&2
  fi
  return 1
}

wait_port() { wait_port_at 127.0.0.1 "$@"; }  # PORT PID NAME

alive() {  # PID: running and not a zombie
  local state
  kill -0 "$1" 2>/dev/null || return 1
  state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# rig_https_cert DIR: DIR/https.crt and its key, self-signed for 127.0.0.1 (so the
# certificate is its own CA).
rig_https_cert() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -keyout "$1/https.key" -out "$1/https.crt" >/dev/null 2>&1
  chmod 600 "$1/https.key"
}

# rig_smtp_env PORT USER PASSWORD MAIL_DIR: the mail server's lines of the env file.
rig_smtp_env() {
  echo "KOR_RIG_SMTP_PORT=$1"
  echo "KOR_RIG_SMTP_USER=$2"
  echo "KOR_RIG_SMTP_PASSWORD=$3"
  echo "KOR_RIG_MAIL_DIR=$4"
}

# rig_pids_and_watchdog: the servers' ids (pids) into the env file being written, and
# with --watch the watchdog that stops the rig when that process ends.
rig_pids_and_watchdog() {
  echo "KOR_RIG_PIDS=\"${pids# }\"" >>"$envfile.tmp"
  if [ -n "$watch" ]; then
    setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; "$2" stop --env "$3"' \
      rig-watchdog "$watch" "$here/$rig_name" "$envfile" >/dev/null 2>&1 </dev/null &
    echo "KOR_RIG_WATCHDOG=$!" >>"$envfile.tmp"
  fi
}

# rig_publish_env: the env file, complete, in its place, and on standard output.
rig_publish_env() {
  chmod 600 "$envfile.tmp"
  mv "$envfile.tmp" "$envfile"
  cat "$envfile"
}

stop_rig() {
  [ -f "$envfile" ] || return 0
  # shellcheck disable=SC1090
  . "$envfile"
  for pid in ${KOR_RIG_PIDS:-}; do kill -TERM "$pid" 2>/dev/null || true; done
  # The servers were orphaned at start, so an ended one may stay a zombie until init
  # reaps it: that counts as gone. All are waited for together, rig_stop_rounds times
  # 0.05 s at most: nothing in the temp folder needs an orderly end (squid's takes two
  # seconds; Apache ends its CGI daemon and workers itself).
  for _ in $(seq 1 "$rig_stop_rounds"); do
    running=""
    for pid in ${KOR_RIG_PIDS:-}; do alive "$pid" && running="$running $pid"; done
    [ -z "$running" ] && break
    sleep 0.05
  done
  for pid in ${KOR_RIG_PIDS:-}; do kill -KILL "$pid" 2>/dev/null || true; done
  case "${KOR_RIG_DIR:-}" in /tmp/kor-rig.*) rm -rf "$KOR_RIG_DIR" ;; esac
  rm -f "$envfile"
  # The watchdog itself runs this stop as its child: it must not end itself first.
  if [ -n "${KOR_RIG_WATCHDOG:-}" ] && [ "$KOR_RIG_WATCHDOG" != "$PPID" ]; then
    kill "$KOR_RIG_WATCHDOG" 2>/dev/null || true
  fi
}

rig_main() {
  case "$cmd" in
    start) start_rig ;;
    stop) stop_rig ;;
    *) echo "usage: $rig_name start|stop [--env FILE] [--only $rig_all] [--watch PID]" >&2; exit 2 ;;
  esac
}
