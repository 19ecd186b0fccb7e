#!/usr/bin/env bash
# The test server rig: a small shared web host. A real FTP server whose accounts write
# into a web tree, a real HTTP server that runs the tree's cgi-bin scripts, a real
# HTTP proxy that wants a user name and password, and a mail server that wants a
# login and keeps what it receives. Everything runs on 127.0.0.1 on free ports, in a
# temp folder, unprivileged (as "nobody" when started by root).
#
# The tree: KOR_RIG_HOME is the shop's FTP home (account KOR_RIG_SITE_USER); its
# public_html/ (KOR_RIG_WWW) is the web root with cgi-bin/ and kcatalog/. In cgi-bin,
# files ending in .pl or .cgi run as CGI programs through their "#!" line (so a script
# needs its execute bits and a valid interpreter path); anything else there is served
# as a plain file. The older account KOR_RIG_FTP_USER has the web root as its home.
#
# "https" adds a TLS listener to the HTTP server (same tree, same scripts) with a
# self-signed certificate for 127.0.0.1 only (so "localhost" is a name it does not
# match) made at start; its file is KOR_RIG_HTTPS_CERT (what a client must trust).
#
# "smtp" starts the mail server (smtpserver.py): AUTH PLAIN, LOGIN and CRAM-MD5 with
# KOR_RIG_SMTP_USER/KOR_RIG_SMTP_PASSWORD; messages land in KOR_RIG_MAIL_DIR.
#
# More of the shared host, under KOR_RIG_HOSTING (a host file system whose accounts
# live in home/NAME), for the wizard's directory search and its failures:
#   KOR_RIG_WWW_USER      logs in to home/NAME/www, its web root (the site on
#                         KOR_RIG_WWW_HTTP_PORT), with cgi-bin in home/NAME/cgi-bin
#                         beside it (served as /cgi-bin/); it sees the whole host tree
#   KOR_RIG_CATALOG_USER  home/NAME/public_html with cgi-bin, no kcatalog; owns nothing,
#                         so it writes only where everybody may (othersonly)
#   KOR_RIG_LOCKED_USER   the same, and the server refuses it SITE CHMOD
#   KOR_RIG_ROCGI_USER    home/NAME/public_html whose cgi-bin it cannot write
#   KOR_RIG_ACTIVE_USER   home/NAME/public_html; passive transfers are refused
# Their public_html is the site http://127.0.0.1:KOR_RIG_USERS_HTTP_PORT/~NAME/.
# The FTP server also takes anonymous logins (any password, an empty folder).
#
# "ftptls" adds FTP over TLS servers with the same accounts (ftptls.sh lists them and
# their KOR_RIG_FTPS_* values): TLS optional, required, and required with an expired,
# a wrongly named and a self-signed certificate, behind a relay that records the wire.
#
# "oldftp" is a second FTP server with the same accounts whose greeting names the old
# Microsoft FTP service (KOR_RIG_OLD_FTP_PORT).
#
# "outside" is the Internet behind a firewall: an anonymous FTP server and a web site
# on 127.0.0.2 (ports KOR_RIG_OUTSIDE_FTP_PORT, KOR_RIG_OUTSIDE_HTTP_PORT) that
# are known as "localhost" only to the proxies, so that "localhost:PORT" resolves on
# this machine but cannot be reached from it directly. The proxies reach them: squid
# (with "proxy") on KOR_RIG_PROXY_PORT with a login and on KOR_RIG_PROXY_OPEN_PORT
# without one, and an FTP proxy taking "USER user@host:port" (ftpproxy.py) on
# KOR_RIG_FTP_PROXY_PORT.
#
#   rig.sh start [--env FILE] [--only ftp,http,https,proxy,smtp,outside,oldftp,ftptls] [--watch PID]
#   rig.sh stop  [--env FILE]
#
# Without --only every server starts.#
# start prints the ports and credentials as NAME=VALUE lines and writes the same to
# the env file (default $KOR_RIG_ENV, else /tmp/kor-rig-$UID.env). With --watch the
# rig stops itself when process PID ends (a crashed test cannot leave it running).
set -euo pipefail
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "rig.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=hostcases.sh
. "$here/hostcases.sh"
# shellcheck source=ftptls.sh
. "$here/ftptls.sh"
rig_name=rig.sh
rig_all="ftp,http,https,proxy,smtp,outside,oldftp,ftptls"
rig_default_env="/tmp/kor-rig-$(id -u).env"
rig_bad_argument="unknown argument %s"
rig_stop_rounds=10  # squid's orderly end takes two seconds: it is not waited for
rig_port_address=yes
# shellcheck source=rigprocs.sh
. "$here/rigprocs.sh"
rig_command_line "$@"

start_rig() {
  stop_rig
  dir="$(mktemp -d /tmp/kor-rig.XXXXXX)"
  home="$dir/home"
  www="$home/public_html"
  mkdir -p "$www/cgi-bin" "$www/kcatalog" "$dir/tmp"
  printf '<html><body>Storlane rig</body></html>\n' >"$www/index.html"
  hosting="$dir/hosting"
  www_user=wwwuser catalog_user=cataloguser locked_user=lockeduser rocgi_user=rocgiuser active_user=activeuser
  mkdir -p "$hosting/home/$www_user/www" "$hosting/home/$www_user/cgi-bin" "$hosting/empty" "$dir/pub" \
    "$dir/outside"
  printf '<html><body>Storlane rig: www</body></html>\n' >"$hosting/home/$www_user/www/index.html"
  for u in "$catalog_user" "$locked_user" "$rocgi_user" "$active_user"; do
    mkdir -p "$hosting/home/$u/public_html/cgi-bin"
    printf '<html><body>Storlane rig: %s</body></html>\n' "$u" >"$hosting/home/$u/public_html/index.html"
  done
  # Accounts that own nothing can write only where everybody may.
  for u in "$catalog_user" "$locked_user"; do
    chmod 0777 "$hosting/home/$u/public_html" "$hosting/home/$u/public_html/cgi-bin"
  done
  printf '<html><body>Storlane rig: the outside</body></html>\n' >"$dir/outside/index.html"
  # What the proxies know as "localhost": the outside.
  printf '127.0.0.2 localhost\n' >"$dir/outside.hosts"
  runas=()
  if [ "$(id -u)" -eq 0 ]; then
    runas=(/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  read -r ftp_port http_port proxy_port https_port smtp_port www_http_port users_http_port proxy_open_port \
    outside_ftp_port outside_http_port ftp_proxy_port old_ftp_port <<<"$(free_ports 12)"
  ftp_user=webuser; ftp_password="$(secret)"
  site_user=shopuser; site_password="$(secret)"
  smtp_user=mailuser; smtp_password="$(secret)"
  nosite_user=nositeuser; nosite_password="$(secret)"
  www_password="$(secret)" catalog_password="$(secret)" locked_password="$(secret)" rocgi_password="$(secret)"
  active_password="$(secret)"
  proxy_login_server=webhost.invalid
  proxy_user=proxyuser; proxy_password="$(secret)"
  case_password="$(secret)"
  pids=""
  {
    echo "KOR_RIG_DIR=$dir"
    echo "KOR_RIG_HOME=$home"
    echo "KOR_RIG_WWW=$www"
  } >"$envfile.tmp"

  if wants ftp || wants oldftp || wants ftptls; then
    # webuser may do everything; nositeuser is refused SITE CHMOD; the third
    # account is how an FTP proxy would see webuser: "user@server". shopuser is the
    # shop's account on the shared host: its home holds public_html/.
    printf '%s\t%s\t%s\t%s\n' \
      "$ftp_user" "$ftp_password" "$www" "elradfmwMT" \
      "$site_user" "$site_password" "$home" "elradfmwMT" \
      "$nosite_user" "$nosite_password" "$www" "elradfmwT" \
      "$ftp_user@$proxy_login_server" "$ftp_password" "$www" "elradfmwMT" >"$dir/ftp.accounts"
    printf '%s\t%s\t%s\t%s\t%s\n' \
      anonymous - "$dir/pub" "elr" "" \
      "$www_user" "$www_password" "$hosting" "elradfmwMT" "cwd=/home/$www_user/www" \
      "$catalog_user" "$catalog_password" "$hosting/home/$catalog_user" "elradfmwMT" "othersonly" \
      "$locked_user" "$locked_password" "$hosting/home/$locked_user" "elradfmwT" "othersonly" \
      "$rocgi_user" "$rocgi_password" "$hosting/home/$rocgi_user" "elradfmwMT" "readonly=/public_html/cgi-bin" \
      "$active_user" "$active_password" "$hosting/home/$active_user" "elradfmwMT" "active" >>"$dir/ftp.accounts"
    hostcases_prepare "$dir" "$case_password" >>"$dir/ftp.accounts"
    chmod 600 "$dir/ftp.accounts"
  fi
  if wants ftptls; then ftptls_prepare "$dir"; fi
  if wants outside; then
    printf 'anonymous\t-\t%s\telr\n' "$dir/pub" >"$dir/outside-ftp.accounts"
  fi
  if wants https; then
    rig_https_cert "$dir"
  fi
  if wants http || wants https || wants outside; then
    modules='"mod_alias", "mod_userdir", "mod_cgi", "mod_setenv", "mod_redirect", "mod_accesslog"'
    tls=""
    if wants https; then
      modules="$modules, \"mod_openssl\""
      tls="\$SERVER[\"socket\"] == \"127.0.0.1:$https_port\" {
  ssl.engine = \"enable\"
  ssl.pemfile = \"$dir/https.crt\"
  ssl.privkey = \"$dir/https.key\"
  setenv.add-environment = (\"STORLANE_HTTP_PORT\" => \"$http_port\")
}"
    fi
    cat >"$dir/lighttpd.conf" <<CONF
server.modules = ($modules)
server.bind = "127.0.0.1"
server.port = $http_port
server.document-root = "$www"
server.errorlog = "$dir/lighttpd.error.log"
server.upload-dirs = ("$dir/tmp")
# Files come and go during the tests: every request looks at the disk afresh.
server.stat-cache-engine = "disable"
index-file.names = ("index.html")
mimetype.assign = (".html" => "text/html", ".txt" => "text/plain", "" => "application/octet-stream")
\$HTTP["url"] =~ "/cgi-bin/" { cgi.assign = (".pl" => "", ".cgi" => "") }
\$SERVER["socket"] == "127.0.0.1:$www_http_port" {
  server.document-root = "$hosting/home/$www_user/www"
  alias.url = ("/cgi-bin/" => "$hosting/home/$www_user/cgi-bin/")
}
\$SERVER["socket"] == "127.0.0.1:$users_http_port" {
  server.document-root = "$hosting/empty"
  userdir.basepath = "$hosting/home/"
  userdir.path = "public_html"
}
# One line per request: what the benchmark counts.
accesslog.filename = "$dir/access.log"
$(hostcases_lighttpd "$dir")
$tls
CONF
    if wants outside; then
      printf '$SERVER["socket"] == "127.0.0.2:%s" { server.document-root = "%s" }\n' \
        "$outside_http_port" "$dir/outside" >>"$dir/lighttpd.conf"
    fi
  fi
  if wants proxy; then
    htpasswd -b -c -B "$dir/squid.passwd" "$proxy_user" "$proxy_password" >/dev/null 2>&1
    cat >"$dir/squid.conf" <<CONF
http_port 127.0.0.1:$proxy_port
http_port 127.0.0.1:$proxy_open_port name=open
visible_hostname storlane-rig
hosts_file $dir/outside.hosts
pid_filename $dir/squid.pid
cache_log $dir/squid-cache.log
access_log stdio:$dir/squid-access.log
cache_store_log none
coredump_dir $dir
cache deny all
cache_mem 8 MB
shutdown_lifetime 0 seconds
auth_param basic program /usr/lib/squid/basic_ncsa_auth $dir/squid.passwd
auth_param basic children 2 startup=1 idle=1
auth_param basic realm Storlane rig proxy
auth_param basic credentialsttl 1 seconds
authenticate_ttl 1 seconds
acl open_port myportname open
http_access allow open_port
acl authenticated proxy_auth REQUIRED
http_access allow authenticated
http_access deny all
CONF
  fi
  if wants smtp; then
    mkdir -p "$dir/mail"
    printf '%s\t%s\n' "$smtp_user" "$smtp_password" >"$dir/smtp.account"
    chmod 600 "$dir/smtp.account"
  fi
  # The servers may run as "nobody", who need not be able to reach this checkout
  # (it may sit under a private home folder): they get their own copy of the scripts.
  cp "$here/ftpserver.py" "$here/ftptlsserver.py" "$here/wirerelay.py" "$here/ftpproxy.py" "$here/smtpserver.py" "$here/cgiexec.pl" "$here/KorRigNoMd5.pm" "$dir/"
  if [ "$(id -u)" -eq 0 ]; then chown -R nobody:nogroup "$dir"; fi
  # The servers start in their own folder: the FTP server goes back to the folder it
  # started in after each CWD, and "nobody" may not be allowed into the caller's.
  cd "$dir"

  if wants ftp; then
    "${runas[@]}" /usr/bin/python3 "$dir/ftpserver.py" "$ftp_port" "$dir/ftp.accounts" \
      >"$dir/ftp.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$ftp_port" "$!" "the FTP server"
    {
      echo "KOR_RIG_FTP_PORT=$ftp_port"
      echo "KOR_RIG_FTP_USER=$ftp_user"
      echo "KOR_RIG_FTP_PASSWORD=$ftp_password"
      echo "KOR_RIG_FTP_NOSITE_USER=$nosite_user"
      echo "KOR_RIG_FTP_NOSITE_PASSWORD=$nosite_password"
      echo "KOR_RIG_FTP_PROXY_LOGIN_SERVER=$proxy_login_server"
      echo "KOR_RIG_SITE_USER=$site_user"
      echo "KOR_RIG_SITE_PASSWORD=$site_password"
      echo "KOR_RIG_CASE_PASSWORD=$case_password"
      echo "KOR_RIG_CASE_PERL=$(hostcases_perl "$dir")"
      echo "KOR_RIG_HOSTING=$hosting"
      echo "KOR_RIG_WWW_USER=$www_user"
      echo "KOR_RIG_WWW_PASSWORD=$www_password"
      echo "KOR_RIG_CATALOG_USER=$catalog_user"
      echo "KOR_RIG_CATALOG_PASSWORD=$catalog_password"
      echo "KOR_RIG_LOCKED_USER=$locked_user"
      echo "KOR_RIG_LOCKED_PASSWORD=$locked_password"
      echo "KOR_RIG_ROCGI_USER=$rocgi_user"
      echo "KOR_RIG_ROCGI_PASSWORD=$rocgi_password"
      echo "KOR_RIG_ACTIVE_USER=$active_user"
      echo "KOR_RIG_ACTIVE_PASSWORD=$active_password"
    } >>"$envfile.tmp"
  fi
  if wants ftptls; then
    ftptls_start "$dir" "$dir/ftp.accounts" "$ftp_port $http_port $proxy_port $https_port $smtp_port $www_http_port \
$users_http_port $proxy_open_port $outside_ftp_port $outside_http_port $ftp_proxy_port $old_ftp_port" \
      "$envfile.tmp" "${runas[@]}"
  fi
  if wants oldftp; then
    "${runas[@]}" /usr/bin/python3 "$dir/ftpserver.py" "$old_ftp_port" "$dir/ftp.accounts" 127.0.0.1 \
      "storlane-rig Microsoft FTP Service (Version 4.0)." >"$dir/old-ftp.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$old_ftp_port" "$!" "the old FTP server"
    echo "KOR_RIG_OLD_FTP_PORT=$old_ftp_port" >>"$envfile.tmp"
  fi
  if wants outside; then
    "${runas[@]}" /usr/bin/python3 "$dir/ftpserver.py" "$outside_ftp_port" "$dir/outside-ftp.accounts" 127.0.0.2 \
      >"$dir/outside-ftp.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port_at 127.0.0.2 "$outside_ftp_port" "$!" "the outside FTP server"
    "${runas[@]}" /usr/bin/python3 "$dir/ftpproxy.py" "$ftp_proxy_port" "$dir/outside.hosts" \
      >"$dir/ftpproxy.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$ftp_proxy_port" "$!" "the FTP proxy"
    {
      echo "KOR_RIG_OUTSIDE_FTP_PORT=$outside_ftp_port"
      echo "KOR_RIG_FTP_PROXY_PORT=$ftp_proxy_port"
    } >>"$envfile.tmp"
  fi
  if wants http || wants https || wants outside; then
    "${runas[@]}" /usr/sbin/lighttpd -D -f "$dir/lighttpd.conf" >"$dir/lighttpd.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$http_port" "$!" "the HTTP server"
    {
      echo "KOR_RIG_HTTP_PORT=$http_port"
      echo "KOR_RIG_WWW_HTTP_PORT=$www_http_port"
      echo "KOR_RIG_USERS_HTTP_PORT=$users_http_port"
    } >>"$envfile.tmp"
    if wants outside; then
      wait_port_at 127.0.0.2 "$outside_http_port" "$!" "the outside web site"
      echo "KOR_RIG_OUTSIDE_HTTP_PORT=$outside_http_port" >>"$envfile.tmp"
    fi
    if wants https; then
      wait_port "$https_port" "$!" "the HTTPS listener"
      {
        echo "KOR_RIG_HTTPS_PORT=$https_port"
        echo "KOR_RIG_HTTPS_CERT=$dir/https.crt"
      } >>"$envfile.tmp"
    fi
  fi
  if wants proxy; then
    # A service name of its own: squids of other rigs keep their shared memory apart.
    "${runas[@]}" /usr/sbin/squid -n "korrig$proxy_port" -N -f "$dir/squid.conf" >"$dir/squid.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$proxy_port" "$!" "the proxy"
    {
      echo "KOR_RIG_PROXY_PORT=$proxy_port"
      echo "KOR_RIG_PROXY_OPEN_PORT=$proxy_open_port"
      echo "KOR_RIG_PROXY_USER=$proxy_user"
      echo "KOR_RIG_PROXY_PASSWORD=$proxy_password"
    } >>"$envfile.tmp"
  fi
  if wants smtp; then
    "${runas[@]}" /usr/bin/python3 "$dir/smtpserver.py" "$smtp_port" "$dir/smtp.account" "$dir/mail" \
      >"$dir/smtp.log" 2>&1 </dev/null &
    pids="$pids $!"; wait_port "$smtp_port" "$!" "the mail server"
    rig_smtp_env "$smtp_port" "$smtp_user" "$smtp_password" "$dir/mail" >>"$envfile.tmp"
  fi
  rig_pids_and_watchdog
  rig_publish_env
}

rig_main
