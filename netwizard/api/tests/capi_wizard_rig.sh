#!/bin/sh
# Runs the C host's wizard test against the rig (under tests/rig/with-rig.sh): the
# proxy test servers point at the rig in a registry of the test's own, and the test
# files are the host's (KOR_WIZARD_DATA, beside storlane-host in the build tree).
#   capi_wizard_rig.sh STORLANE_HOST TEST_PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$here/../../../tests/rig/wizard-test-servers.sh" "$1" "$work/home" || exit 1
KOR_WIZARD_DATA="$(dirname "$1")/../share/storlane/wizard-data" KOR_REGISTRY="$work/home/registry.reg" "$2"
