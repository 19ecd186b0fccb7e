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
rig_name=rig-apache.sh
rig_all="ftp,http,https,smtp"
rig_default_env="/tmp/kor-rig-apache-$(id -u).env"
rig_bad_argument="unknown option '%s' (--help shows the usage)"
rig_stop_rounds=40  # Apache ends its CGI daemon and workers itself
rig_port_address=no
# shellcheck source=rigprocs.sh
. "$here/rigprocs.sh"
rig_command_line "$@"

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
    rig_https_cert "$dir"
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
    rig_smtp_env "$smtp_port" "$smtp_user" "$smtp_password" "$dir/mail" >>"$envfile.tmp"
  fi
  rig_pids_and_watchdog
  trap - ERR
  rig_publish_env
}

rig_main
