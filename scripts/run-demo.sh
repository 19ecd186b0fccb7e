#!/usr/bin/env bash
# Installs what is missing for the build (scripts/install-deps.sh build: compilers,
# libraries, no servers), builds only the two programs the demo runs into build/, and
# runs the main job on its embedded defaults: a fresh stand-in host home and the demo
# site upgrade in it. Nothing of the machine's own (services, settings) is touched.
#   scripts/run-demo.sh            (home: $STORLANE_HOME, else a new temporary folder)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KOR_BUILD_DIR:-$ROOT/build}"   # KOR_BUILD_DIR: another build folder

"$ROOT/scripts/install-deps.sh" build
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2 --target storlane-host KorSiteUpgrader

HOST="$BUILD/bin/storlane-host"
HOME_DIR="${STORLANE_HOME:-$(mktemp -d "${TMPDIR:-/tmp}/storlane-home-XXXXXX")}"
export STORLANE_HOME="$HOME_DIR"

echo "== storlane-host demo upgrade (builds a demo site, writes its job and runs KorSiteUpgrader)"
"$HOST" demo upgrade
echo
echo "== tables of data source KorvaneStorlane7 (through unixODBC)"
"$HOST" sql "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"
echo
echo "The home stays in $HOME_DIR; try: STORLANE_HOME=$HOME_DIR $HOST upgrade-file list --job 1"
