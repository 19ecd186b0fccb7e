#!/bin/sh
# Points the wizard's proxy test servers at the rig's own anonymous FTP server and web
# site (direct access), in the registry of a storlane-host home. Needs the rig's
# environment (with-rig.sh).
#   wizard-test-servers.sh STORLANE_HOST HOME
set -eu
host=$1 home=$2
key='HKLM\SOFTWARE\Korvane\Storlane\NetSetupWizard'
"$host" --home "$home" reg set "$key" FtpTestServer1 "127.0.0.1:$KOR_RIG_FTP_PORT" >/dev/null
"$host" --home "$home" reg set "$key" HttpTestServer1 "127.0.0.1:$KOR_RIG_HTTP_PORT" >/dev/null
for i in 2 3 4 5; do
  "$host" --home "$home" reg set "$key" "FtpTestServer$i" "" >/dev/null
  "$host" --home "$home" reg set "$key" "HttpTestServer$i" "" >/dev/null
done
