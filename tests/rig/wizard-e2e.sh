#!/usr/bin/env bash
# wizard-e2e.sh: the whole network wizard against the rig, for each SSL mode and for a
# brochure-only site, on both of the rig's shared hosts: lighttpd with the Python FTP
# server (rig.sh), then Apache httpd with Pure-FTPd (rig-apache.sh). Builds what it
# needs (storlane-host, the wizard library and its test files) in BUILD_DIR, configuring
# it first when it is not yet, starts the rig (FTP, web site, its TLS port, mail; on the
# first host also the FTP over TLS servers, and the shop's account is on the one that
# requires TLS), runs `storlane-host wizard --run` per mode with
# only what a shop owner knows, checks every setting against what the rig implies, the
# test message delivered and nothing left on the server, prints the settings of each
# pass and stops the rig again.
#
#   wizard-e2e.sh [BUILD_DIR]      (default: build)
#
# Exit status: 0 every pass on both hosts proved what the rig implies; 1 otherwise, or
# when the build or a rig failed.
set -euo pipefail
case "${1:-}" in  # help before anything runs; an unknown option is a usage error
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "wizard-e2e.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source="$(cd "$here/../.." && pwd)"
build="${1:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target storlane-host NetSetupWizard wizard_data >/dev/null
host="$(cd "$build" && pwd)/bin/storlane-host"
rc=0
for stack in lighttpd apache; do
  echo "=== $stack"
  KOR_RIG_STACK=$stack bash "$here/with-rig.sh" ftp,http,https,smtp,ftptls \
    sh "$source/netwizard/api/tests/host_wizard_run_test.sh" "$host" || rc=1
done
exit $rc
