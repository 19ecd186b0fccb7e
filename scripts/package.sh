#!/usr/bin/env bash
# Builds the Debian package: installs what the build needs (scripts/install-deps.sh build),
# builds everything into build/ (Release) and runs cpack there.
#   scripts/package.sh     -> build/storlane-addons_<version>_<arch>.deb
# Install it with `apt install ./build/storlane-addons_*.deb`, which also brings its
# dependencies. KOR_BUILD_DIR=DIR builds in DIR instead of build/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KOR_BUILD_DIR:-$ROOT/build}"

"$ROOT/scripts/install-deps.sh" build
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2
(cd "$BUILD" && cpack -G DEB)
