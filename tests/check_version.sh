#!/usr/bin/env bash
# The version is set once, by project(VERSION) in CMakeLists.txt; CMake hands
# it to the pkg-config file, the CMake package, the DLL's version resource and
# the packages' names. The copies that cannot be derived must agree with it:
# the header's macros (the library also refuses to build otherwise), the
# Python package's, and what the built library reports (VornVersion, which
# vornctl --version prints).
#   check_version.sh VERSION SOURCE_DIR VORNCTL
set -euo pipefail
version=$1 src=$2 vornctl=$3
status=0
expect() {  # what, value
  if [ "$2" != "$version" ]; then
    echo "FAILED: $1 says '$2', CMakeLists.txt says '$version'"
    status=1
  fi
}
macro() { sed -n "s/^#define VORN_PROXY_API_VERSION_$1 \([0-9]*\)$/\1/p" "$src/include/VornProxyApi.h"; }
expect "include/VornProxyApi.h" "$(macro MAJOR).$(macro MINOR).$(macro PATCH)"
expect "python/pyproject.toml" "$(sed -n 's/^version = "\(.*\)"$/\1/p' "$src/python/pyproject.toml")"
expect "VornVersion()" "$("$vornctl" --version)"
[ $status -eq 0 ] && echo "version $version everywhere"
exit $status
