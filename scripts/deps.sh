#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any is missing:
#   scripts/deps.sh        everything the build, the tests and the packages need
#   scripts/deps.sh demo   only what scripts/demo needs (compiler, CMake,
#                          Ninja, Snappy, and the header-only parser and JSON
#                          writer vornctl is built with)
set -euo pipefail
# The demo's Python session needs Debian's interpreter with numpy and pandas.
demo=(cmake ninja-build g++ libsnappy-dev libcli11-dev nlohmann-json3-dev python3-numpy python3-pandas)
pkgs=("${demo[@]}" clang-14 libgtest-dev libgmock-dev libbenchmark-dev libfuzzer-14-dev ccache
      binutils clang-format-14 git pkg-config python3-pytest python3-venv python3-pip
      python3-setuptools fpc python3 dpkg-dev lintian zip unzip)
[ "${1:-}" = demo ] && pkgs=("${demo[@]}")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
