#!/usr/bin/env bash
# wizard-e2e.sh: the whole network wizard against the rig, for each SSL mode and for a
# brochure-only site. Builds what it needs (storlane-host, the wizard library and its
# test files) in BUILD_DIR, configuring it first when it is not yet, starts the rig
# (FTP, web site, its TLS port, mail, and the FTP over TLS servers: the shop's account is
# on the one that requires TLS), runs `storlane-host wizard --run` per mode with
# only what a shop owner knows, checks every setting against what the rig implies, the
# test message delivered and nothing left on the server, prints the settings of each
# pass and stops the rig again.
#
#   wizard-e2e.sh [BUILD_DIR]      (default: build)
#
# Exit status: 0 every pass proved what the rig implies; 1 otherwise, or when the build
# or the rig failed.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source="$(cd "$here/../.." && pwd)"
build="${1:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target storlane-host NetSetupWizard wizard_data >/dev/null
host="$(cd "$build" && pwd)/bin/storlane-host"
exec bash "$here/with-rig.sh" ftp,http,https,smtp,ftptls sh "$source/netwizard/api/tests/host_wizard_run_test.sh" "$host"
