#!/bin/sh
# Points the wizard's proxy test servers and the outbound HTTP test of the shop's
# scripts at the rig's own anonymous FTP server and web site (direct access), in the registry of a storlane-host home; when the rig has its
# mail server, the mail program's settings there name it (the mail page proposes it).
# Needs the rig's environment (with-rig.sh).
#   wizard-test-servers.sh STORLANE_HOST HOME
set -eu
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "wizard-test-servers.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
host=$1 home=$2
key='HKLM\SOFTWARE\Korvane\Storlane\NetSetupWizard'
# A host whose FTP server takes no anonymous logins names one that does.
"$host" --home "$home" reg set "$key" FtpTestServer1 "127.0.0.1:${KOR_RIG_ANONYMOUS_FTP_PORT:-$KOR_RIG_FTP_PORT}" >/dev/null
"$host" --home "$home" reg set "$key" HttpTestServer1 "127.0.0.1:$KOR_RIG_HTTP_PORT" >/dev/null
# The shop's scripts test their outbound HTTP against the rig's web site too.
"$host" --home "$home" reg set "$key" OutboundHttpTestServer "127.0.0.1:$KOR_RIG_HTTP_PORT" >/dev/null
for i in 2 3 4 5; do
  "$host" --home "$home" reg set "$key" "FtpTestServer$i" "" >/dev/null
  "$host" --home "$home" reg set "$key" "HttpTestServer$i" "" >/dev/null
done
if [ -n "${KOR_RIG_SMTP_PORT:-}" ]; then
  "$host" --home "$home" reg set 'HKCU\Software\Netscape\Netscape Navigator\Services' SMTP_Server \
    "127.0.0.1:$KOR_RIG_SMTP_PORT" >/dev/null
fi
