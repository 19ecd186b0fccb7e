# ftptls.sh: the rig's FTP over TLS servers ("ftptls"). Sourced by rig.sh.
# One process (ftptlsserver.py) serves the FTP accounts of the shared host behind
# explicit TLS, with certificates from the rig's own CA (ftpcerts.py):
#   KOR_RIG_FTPS_PORT            TLS offered, plain logins allowed
#   KOR_RIG_FTPS_REQUIRED_PORT   TLS required for login and data; data connections must
#                                resume the control connection's session
#   KOR_RIG_FTPS_EXPIRED_PORT    as required, with an expired certificate
#   KOR_RIG_FTPS_WRONGNAME_PORT  as required, with a certificate for ftp.other.invalid
#   KOR_RIG_FTPS_SELFSIGNED_PORT as required, with a self-signed certificate
# Each of these ports is a relay (wirerelay.py) that records every byte of the control
# connections in KOR_RIG_FTPS_WIRE: a password found there crossed the wire in the
# clear. KOR_RIG_FTPS_DIRECT_PORT is the first server without the relay (for plain FTP).
# KOR_RIG_FTPS_CA is the CA certificate a client must trust; KOR_RIG_FTPS_LOG the
# servers' log of logins and data connections (ftptlsserver.py says its format).
ftptls_kinds="optional required expired wrongname selfsigned"

# ftptls_prepare DIR: the certificates, the log and the capture (before the rig's
# folder is handed to the servers' user).
ftptls_prepare() {
  mkdir -p "$1/ftptls"
  /usr/bin/python3 "$here/ftpcerts.py" "$1/ftptls"
  : >"$1/ftptls.log"; : >"$1/ftptls.wire"
}

# ftptls_start DIR ACCOUNTS TAKEN_PORTS ENVFILE RUNAS...: starts the servers and the
# relay; appends their pids to $pids and their values to ENVFILE.
ftptls_start() {
  local dir="$1" accounts="$2" taken="$3" envfile="$4" ports port kind listeners="" relays="" i=0 server_pid
  shift 4
  # Ten free ports none of which the rig took already.
  while :; do
    read -r -a ports <<<"$(free_ports 10)"
    local clash=""
    for port in "${ports[@]}"; do case " $taken " in *" $port "*) clash=1 ;; esac; done
    [ -z "$clash" ] && break
  done
  for kind in $ftptls_kinds; do
    listeners="$listeners ${ports[$i]}:$kind"
    relays="$relays ${ports[$((i + 5))]}:${ports[$i]}"
    i=$((i + 1))
  done
  # shellcheck disable=SC2086
  "$@" /usr/bin/python3 "$dir/ftptlsserver.py" "$accounts" "$dir/ftptls" "$dir/ftptls.log" $listeners \
    >"$dir/ftptls-server.log" 2>&1 </dev/null &
  server_pid=$!
  pids="$pids $server_pid"
  # shellcheck disable=SC2086
  "$@" /usr/bin/python3 "$dir/wirerelay.py" "$dir/ftptls.wire" $relays >"$dir/wirerelay.log" 2>&1 </dev/null &
  pids="$pids $!"
  for i in 0 1 2 3 4; do wait_port "${ports[$i]}" "$server_pid" "the FTP over TLS server"; done
  for i in 5 6 7 8 9; do wait_port "${ports[$i]}" "$!" "the wire relay"; done
  {
    echo "KOR_RIG_FTPS_PORT=${ports[5]}"
    echo "KOR_RIG_FTPS_REQUIRED_PORT=${ports[6]}"
    echo "KOR_RIG_FTPS_EXPIRED_PORT=${ports[7]}"
    echo "KOR_RIG_FTPS_WRONGNAME_PORT=${ports[8]}"
    echo "KOR_RIG_FTPS_SELFSIGNED_PORT=${ports[9]}"
    echo "KOR_RIG_FTPS_DIRECT_PORT=${ports[0]}"
    echo "KOR_RIG_FTPS_CA=$dir/ftptls/ca.crt"
    echo "KOR_RIG_FTPS_LOG=$dir/ftptls.log"
    echo "KOR_RIG_FTPS_WIRE=$dir/ftptls.wire"
  } >>"$envfile"
}
