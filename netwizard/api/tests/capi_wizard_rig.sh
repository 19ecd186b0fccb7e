#!/bin/sh
# Runs the C host's wizard test against the rig (under tests/rig/with-rig.sh): the
# proxy test servers and the mail program's server are the rig's in a registry of the
# test's own, the rig's TLS certificate is trusted, and the test files are the host's
# (KOR_WIZARD_DATA, beside storlane-host in the build tree).
#   capi_wizard_rig.sh STORLANE_HOST TEST_PROGRAM
set -u
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "capi_wizard_rig.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$here/../../../tests/rig/wizard-test-servers.sh" "$1" "$work/home" || exit 1
KOR_WIZARD_DATA="$(dirname "$1")/../share/storlane/wizard-data" KOR_REGISTRY="$work/home/registry.reg" \
  KOR_CA_FILE="$KOR_RIG_HTTPS_CERT" "$2"
