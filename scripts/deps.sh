#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any is missing:
#   scripts/deps.sh          everything the build, the tests and the packages need
#   scripts/deps.sh demo     only what scripts/demo needs (compiler, CMake,
#                            Ninja, Snappy, and the header-only parser and JSON
#                            writer vornctl is built with)
#   scripts/deps.sh package  only what scripts/package needs: the demo's
#                            build tools without Python's numpy and pandas,
#                            mingw-w64 for the Windows build, the Debian
#                            packaging tools and zip (nothing of the tests)
# With --print first, prints the missing ones (one a line) and installs
# nothing; with --list, all of the set.
set -euo pipefail
print=""
case "${1:-}" in --print | --list) print=$1; shift ;; esac
build=(cmake ninja-build g++ libsnappy-dev libcli11-dev nlohmann-json3-dev)
# The demo's Python session needs Debian's interpreter with numpy and pandas.
demo=("${build[@]}" python3-numpy python3-pandas)
# python3: the tarball's Python package goes where that interpreter looks.
# dpkg-dev: dpkg-shlibdeps and dpkg-architecture; the Windows build's Snappy
# is built from Debian's source package (apt-get source, which dpkg-dev
# unpacks).
package=("${build[@]}" python3 dpkg-dev zip g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
everything=("${demo[@]}" clang-14 libgtest-dev libgmock-dev libbenchmark-dev libfuzzer-14-dev ccache
      binutils clang-format-14 git pkg-config python3-pytest python3-venv python3-pip
      python3-setuptools fpc python3 dpkg-dev lintian zip unzip)
case "${1:-}" in
  demo) pkgs=("${demo[@]}") ;;
  package) pkgs=("${package[@]}") ;;
  "") pkgs=("${everything[@]}") ;;
  *) echo "usage: scripts/deps.sh [--print|--list] [demo|package]" >&2; exit 2 ;;
esac
if [ "$print" = --list ]; then
  printf '%s\n' "${pkgs[@]}"
  exit 0
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ -n "$print" ]; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
