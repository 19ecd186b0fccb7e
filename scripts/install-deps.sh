#!/usr/bin/env bash
# Installs the Debian 12 packages of the sets named (default: build test).
#   build  building the programs and running the demo (scripts/run-demo.sh)
#   test   what the tests use: the servers they start on free loopback ports as their own
#          processes (the machine's services are never used, stopped or reconfigured),
#          Perl, the benchmark library and the PDF tools
#   fuzz   clang and its libFuzzer runtime (scripts/fuzz.sh)
#   scripts/install-deps.sh --help | --version
# Idempotent: apt-get runs only when a package is missing. One package list per set,
# whitespace-separated.
# Exit status: 0 everything named is installed, 1 apt-get failed, 2 usage error.
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest
  qt6-base-dev libgl-dev
  unixodbc-dev libsqliteodbc
  libcurl4-openssl-dev libgmp-dev
  libssl-dev
  diffutils
)

TEST_PACKAGES=(
  git libbenchmark-dev unixodbc sqlite3 perl
  lighttpd lighttpd-mod-openssl openssl libssl-dev squid apache2-utils python3 python3-pyftpdlib
  poppler-utils lintian
  valgrind bc
  python3-aiosmtpd
  apache2-bin pure-ftpd python3-openssl
  postgresql odbc-postgresql
)

FUZZ_PACKAGES=(
  clang libclang-rt-dev
)

usage() { echo "usage: scripts/install-deps.sh [build] [test] [fuzz] | --help | --version" >&2; exit 2; }
# Options first: asking for help or the version never installs anything.
case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  --version)
    echo "install-deps.sh (Storlane add-ons) $(sed -n 's/^project(Storlane VERSION \([0-9.]*\).*/\1/p' \
      "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt")"
    exit 0 ;;
esac
sets=("$@")
[ "${#sets[@]}" -gt 0 ] || sets=(build test)
wanted=()
for set in "${sets[@]}"; do
  case "$set" in
    build) wanted+=("${BUILD_PACKAGES[@]}") ;;
    test) wanted+=("${TEST_PACKAGES[@]}") ;;
    fuzz) wanted+=("${FUZZ_PACKAGES[@]}") ;;
    *) echo "install-deps.sh: unknown set '$set'" >&2; usage ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
