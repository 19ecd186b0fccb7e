#!/usr/bin/env bash
# The rig's second shared host, built like many that shop owners rent: Apache httpd
# with mod_cgid, whose web root is the account's htdocs/ and whose cgi-bin/ sits
# beside it, outside the web root, mapped by ScriptAlias (everything in it runs as a
# CGI program); and Pure-FTPd with chrooted virtual accounts (a puredb made by pure-pw)
# whose home is the folder that holds htdocs/ and cgi-bin/. Both run as our own
# processes from our own configuration files on free ports of 127.0.0.1, from a
# temp folder; the machine's services are never used. The mail server is the rig's
# smtpserver.py. Pure-FTPd needs root (it chroots); the files and the CGI programs
# belong to "nobody".
#
# The same NAME=VALUE lines as rig.sh for what both have (KOR_RIG_FTP_PORT,
# KOR_RIG_HTTP_PORT, KOR_RIG_HTTPS_PORT and KOR_RIG_HTTPS_CERT, KOR_RIG_SITE_USER and
# KOR_RIG_SITE_PASSWORD, KOR_RIG_SMTP_*, KOR_RIG_MAIL_DIR, KOR_RIG_DIR, KOR_RIG_HOME,
# KOR_RIG_WWW: the web root), and KOR_RIG_STACK=apache. The shop's home has no
# kcatalog/: the wizard makes it.
#
# The proxy page's anonymous FTP test server is the rig's ftpserver.py with only an
# anonymous account (KOR_RIG_ANONYMOUS_FTP_PORT): Pure-FTPd here takes no anonymous
# logins, as shared hosts do.
#
#   rig-apache.sh start [--env FILE] [--only ftp,http,https,smtp] [--watch PID]
#   rig-apache.sh stop  [--env FILE]
set -euo pipefail
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "rig-apache.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmd="${1:-}"
shift || true
envfile="${KOR_RIG_ENV:-/tmp/kor-rig-apache-$(id -u).env}"
only="ftp,http,https,smtp"
watch=""
while [ $# -gt 0 ]; do
  case "$1" in
    --env) envfile="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --watch) watch="$2"; shift 2 ;;
    *) echo "rig-apache.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
  esac
done
case "$envfile" in /*) ;; *) envfile="$PWD/$envfile" ;; esac
wants() { case ",$only," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

free_ports() {
  /usr/bin/python3 - "$1" <<'PY'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
}

secret() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

wait_port() {  # PORT PID NAME
  for _ in $(seq 1 200); do
    if ! kill -0 "$2" 2>/dev/null; then echo "rig-apache.sh: $3 did not start" >&2; return 1; fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "rig-apache.sh: $3 is not listening on port $1" >&2
  return 1
}

alive() {
  local state
  kill -0 "$1" 2>/dev/null || return 1
  state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

stop_rig() {
  [ -f "$envfile" ] || return 0
  # shellcheck disable=SC1090
  . "$envfile"
  for pid in ${KOR_RIG_PIDS:-}; do kill -TERM "$pid" 2>/dev/null || true; done
  # Apache ends its CGI daemon and workers itself.
  for _ in $(seq 1 40); do
    running=""
    for pid in ${KOR_RIG_PIDS:-}; do alive "$pid" && running="$running $pid"; done
    [ -z "$running" ] && break
    sleep 0.05
  done
  for pid in ${KOR_RIG_PIDS:-}; do kill -KILL "$pid" 2>/dev/null || true; done
  case "${KOR_RIG_DIR:-}" in /tmp/kor-rig.*) rm -rf "$KOR_RIG_DIR" ;; esac
  rm -f "$envfile"
  if [ -n "${KOR_RIG_WATCHDOG:-}" ] && [ "$KOR_RIG_WATCHDOG" != "$PPID" ]; then
    kill "$KOR_RIG_WATCHDOG" 2>/dev/null || true
  fi
}

# apache_conf DIR HTTP_PORT HTTPS_PORT: our own configuration, nothing from /etc/apache2.
apache_conf() {
  local dir="$1" http="$2" https="$3" modules=/usr/lib/apache2/modules m
  for m in mpm_event authz_core mime alias cgid dir; do
    echo "LoadModule ${m}_module $modules/mod_$m.so"
  done
  if wants https; then
    echo "LoadModule socache_shmcb_module $modules/mod_socache_shmcb.so"
    echo "LoadModule ssl_module $modules/mod_ssl.so"
  fi
  cat <<CONF
ServerName 127.0.0.1
Listen 127.0.0.1:$http
PidFile $dir/apache.pid
Mutex file:$dir default
ScriptSock $dir/cgid.sock
ErrorLog $dir/apache-error.log
LogLevel warn
# One line per request; %k is 0 for the first request of a connection.
LogFormat "%h %k \"%r\" %>s" counted
CustomLog $dir/access.log counted
TypesConfig /etc/mime.types
DirectoryIndex index.html
KeepAlive On
MaxKeepAliveRequests 1000
KeepAliveTimeout 15
StartServers 1
ServerLimit 2
ThreadsPerChild 8
MaxRequestWorkers 16
<Directory />
  AllowOverride None
  Require all denied
</Directory>
DocumentRoot "$dir/home/htdocs"
<Directory "$dir/home/htdocs">
  Require all granted
</Directory>
ScriptAlias /cgi-bin/ "$dir/home/cgi-bin/"
<Directory "$dir/home/cgi-bin">
  Require all granted
</Directory>
CONF
  if [ "$(id -u)" -eq 0 ]; then printf 'User nobody\nGroup nogroup\n'; fi
  if wants https; then
    cat <<CONF
Listen 127.0.0.1:$https
SSLSessionCache "shmcb:$dir/ssl_scache(512000)"
<VirtualHost 127.0.0.1:$https>
  SSLEngine on
  SSLCertificateFile "$dir/https.crt"
  SSLCertificateKeyFile "$dir/https.key"
</VirtualHost>
CONF
  fi
}

# add_ftp_account DIR NAME PASSWORD HOME: a chrooted virtual account owned by nobody,
# in the pure-pw file format. pure-pw itself hashes with argon2 at a cost that makes
# each login take seconds on this machine; a SHA-512 crypt hash keeps logins quick
# (the benchmark's relay adds the delay it wants).
add_ftp_account() {
  local hash
  hash="$(openssl passwd -6 -salt "$(secret | head -c 16)" "$3")"
  printf '%s:%s:%s:%s::%s/./::::::::::::\n' "$2" "$hash" "$(id -u nobody)" "$(getent group nogroup | cut -d: -f3)" "$4" \
    >>"$1/pureftpd.passwd"
}

start_rig() {
  stop_rig
  if [ "$(id -u)" -ne 0 ]; then
    echo "rig-apache.sh: Pure-FTPd chroots its accounts and needs root" >&2
    return 1
  fi
  dir="$(mktemp -d /tmp/kor-rig.XXXXXX)"
  chmod 755 "$dir"
  home="$dir/home"
  mkdir -p "$home/htdocs" "$home/cgi-bin" "$dir/mail"
  printf '<html><body>Storlane rig (Apache)</body></html>\n' >"$home/htdocs/index.html"
  read -r ftp_port http_port https_port smtp_port anonymous_port <<<"$(free_ports 5)"
  site_user=shopuser; site_password="$(secret)"
  smtp_user=mailuser; smtp_password="$(secret)"
  pids=""
  # A server that does not come up takes the others down with it.
  trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; [ -n "${KOR_RIG_KEEP_FAILED:-}" ] || rm -rf "$dir"; rm -f "$envfile.tmp"' ERR
  cp "$here/smtpserver.py" "$here/ftpserver.py" "$dir/"
  {
    echo "KOR_RIG_STACK=apache"
    echo "KOR_RIG_DIR=$dir"
    echo "KOR_RIG_HOME=$home"
    echo "KOR_RIG_WWW=$home/htdocs"
  } >"$envfile.tmp"

  if wants https; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
      -addext "basicConstraints=critical,CA:TRUE" \
      -keyout "$dir/https.key" -out "$dir/https.crt" >/dev/null 2>&1
    chmod 600 "$dir/https.key"
  fi
  if wants ftp; then
    add_ftp_account "$dir" "$site_user" "$site_password" "$home"
    pure-pw mkdb "$dir/pureftpd.pdb" -f "$dir/pureftpd.passwd" >/dev/null
    chmod 600 "$dir/pureftpd.passwd" "$dir/pureftpd.pdb"
  fi
  chown -R nobody:nogroup "$dir/home" "$dir/mail"
  cd "$dir"

  if wants ftp; then
    # -A chroot everyone, -E no anonymous logins, -H no name look-ups, -U files 644 and
    # folders 755, -c/-C room for the wizard and the tests, -I idle minutes.
    /usr/sbin/pure-ftpd -S "127.0.0.1,$ftp_port" -l "puredb:$dir/pureftpd.pdb" -A -E -H -4 \
      -U 133:022 -c 50 -C 50 -I 5 -g "$dir/pure-ftpd.pid" >"$dir/pure-ftpd.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$ftp_port" "$!" "Pure-FTPd"
    mkdir -p "$dir/pub"
    printf 'anonymous\t-\t%s\telr\n' "$dir/pub" >"$dir/anonymous-ftp.accounts"
    /usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
      /usr/bin/python3 "$dir/ftpserver.py" "$anonymous_port" "$dir/anonymous-ftp.accounts" \
      >"$dir/anonymous-ftp.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$anonymous_port" "$!" "the anonymous FTP server"
    {
      echo "KOR_RIG_ANONYMOUS_FTP_PORT=$anonymous_port"
      echo "KOR_RIG_FTP_PORT=$ftp_port"
      echo "KOR_RIG_SITE_USER=$site_user"
      echo "KOR_RIG_SITE_PASSWORD=$site_password"
    } >>"$envfile.tmp"
  fi
  if wants http || wants https; then
    apache_conf "$dir" "$http_port" "$https_port" >"$dir/apache.conf"
    /usr/sbin/apache2 -d "$dir" -f "$dir/apache.conf" -DFOREGROUND >"$dir/apache.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$http_port" "$!" "Apache httpd"
    echo "KOR_RIG_HTTP_PORT=$http_port" >>"$envfile.tmp"
    if wants https; then
      wait_port "$https_port" "$!" "Apache's TLS port"
      {
        echo "KOR_RIG_HTTPS_PORT=$https_port"
        echo "KOR_RIG_HTTPS_CERT=$dir/https.crt"
      } >>"$envfile.tmp"
    fi
  fi
  if wants smtp; then
    printf '%s\t%s\n' "$smtp_user" "$smtp_password" >"$dir/smtp.account"
    chmod 600 "$dir/smtp.account"; chown nobody:nogroup "$dir/smtp.account"
    /usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
      /usr/bin/python3 "$dir/smtpserver.py" "$smtp_port" "$dir/smtp.account" "$dir/mail" \
      >"$dir/smtp.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$smtp_port" "$!" "the mail server"
    {
      echo "KOR_RIG_SMTP_PORT=$smtp_port"
      echo "KOR_RIG_SMTP_USER=$smtp_user"
      echo "KOR_RIG_SMTP_PASSWORD=$smtp_password"
      echo "KOR_RIG_MAIL_DIR=$dir/mail"
    } >>"$envfile.tmp"
  fi
  echo "KOR_RIG_PIDS=\"${pids# }\"" >>"$envfile.tmp"
  if [ -n "$watch" ]; then
    setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; "$2" stop --env "$3"' \
      rig-watchdog "$watch" "$here/rig-apache.sh" "$envfile" >/dev/null 2>&1 </dev/null &
    echo "KOR_RIG_WATCHDOG=$!" >>"$envfile.tmp"
  fi
  trap - ERR
  chmod 600 "$envfile.tmp"
  mv "$envfile.tmp" "$envfile"
  cat "$envfile"
}

case "$cmd" in
  start) start_rig ;;
  stop) stop_rig ;;
  *) echo "usage: rig-apache.sh start|stop [--env FILE] [--only ftp,http,https,smtp] [--watch PID]" >&2; exit 2 ;;
esac
