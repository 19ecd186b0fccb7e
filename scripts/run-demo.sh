#!/usr/bin/env bash
# Installs what is missing for the build (scripts/install-deps.sh build: compilers,
# libraries, no servers), builds only the two programs the demo runs into build/, and
# runs the main job on its embedded defaults: a fresh stand-in host home and the demo
# site upgrade in it. Nothing of the machine's own (services, settings) is touched.
#   scripts/run-demo.sh            (home: $STORLANE_HOME, else a new temporary folder)
#   scripts/run-demo.sh --help | --version
# KOR_BUILD_DIR=DIR builds in DIR instead of build/.
# Exit status: the demo's (0 the upgrade ended normally), 2 usage error.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KOR_BUILD_DIR:-$ROOT/build}"   # KOR_BUILD_DIR: another build folder

# Options first: asking for help or the version never installs or builds anything.
case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  --version) echo "run-demo.sh (Storlane add-ons) $(sed -n 's/^project(Storlane VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"; exit 0 ;;
  "") ;;
  *) echo "run-demo.sh: unknown argument '$1'" >&2; echo "usage: scripts/run-demo.sh [--help | --version]" >&2; exit 2 ;;
esac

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
