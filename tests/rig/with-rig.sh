#!/usr/bin/env bash
# Runs a command with the rig's servers up for it: starts the rig (rig.sh) with the
# servers named, puts its NAME=VALUE lines (KOR_RIG_FTP_PORT, ...) into the command's
# environment, runs the command and stops the rig again, also when the command fails.
# For tests that are programs or scripts of their own rather than GoogleTest cases.
#
#   with-rig.sh SERVERS COMMAND [ARGS...]     (SERVERS as rig.sh --only takes them)
#
# KOR_RIG_STACK=apache starts the second shared host instead (rig-apache.sh: Apache
# httpd and Pure-FTPd; servers ftp, http, https, smtp).
#
# Exit status: the command's; 1 when the rig does not start.
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "with-rig.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
servers=$1
shift
rig="$here/rig.sh"
[ "${KOR_RIG_STACK:-}" = apache ] && rig="$here/rig-apache.sh"
envfile="$(mktemp /tmp/kor-rig-run-XXXXXX)"
if ! bash "$rig" start --env "$envfile" --only "$servers" --watch $$ >/dev/null; then
  echo "with-rig.sh: the rig did not start" >&2
  rm -f "$envfile"
  exit 1
fi
set -a
# shellcheck disable=SC1090
. "$envfile"
set +a
"$@"
rc=$?
bash "$rig" stop --env "$envfile"
exit $rc
