#!/usr/bin/env bash
# Builds the Debian package: installs what the build needs (scripts/install-deps.sh build),
# builds everything into build/ (Release) and runs cpack there.
#   scripts/package.sh     -> build/storlane-addons_<version>_<arch>.deb
#   scripts/package.sh --help | --version
# Install it with `apt install ./build/storlane-addons_*.deb`, which also brings its
# dependencies. KOR_BUILD_DIR=DIR builds in DIR instead of build/. `lintian` checks the
# package (the install tests run it).
# Exit status: 0 the package was made, 1 the build or cpack failed, 2 usage error.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KOR_BUILD_DIR:-$ROOT/build}"

# Options first: asking for help or the version never installs or builds anything.
case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  --version) echo "package.sh (Storlane add-ons) $(sed -n 's/^project(Storlane VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"; exit 0 ;;
  "") ;;
  *) echo "package.sh: unknown argument '$1'" >&2; echo "usage: scripts/package.sh [--help | --version]" >&2; exit 2 ;;
esac

"$ROOT/scripts/install-deps.sh" build
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2
(cd "$BUILD" && cpack -G DEB)
