#!/usr/bin/env bash
# Runs a command with the rig's servers up for it: starts the rig (rig.sh) with the
# servers named, puts its NAME=VALUE lines (KOR_RIG_FTP_PORT, ...) into the command's
# environment, runs the command and stops the rig again, also when the command fails.
# For tests that are programs or scripts of their own rather than GoogleTest cases.
#
#   with-rig.sh SERVERS COMMAND [ARGS...]     (SERVERS as rig.sh --only takes them)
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
envfile="$(mktemp /tmp/kor-rig-run-XXXXXX)"
if ! bash "$here/rig.sh" start --env "$envfile" --only "$servers" --watch $$ >/dev/null; then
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
bash "$here/rig.sh" stop --env "$envfile"
exit $rc
