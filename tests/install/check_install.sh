#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as an outside project
# would: the files are where they belong, a consumer builds through
# pkg-config and through find_package and talks to the installed devserver,
# the README's first C snippet compiles and links, vornctl runs and the
# Python package imports.
#   check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
srv=""
cleanup() {
  if [ -n "$srv" ]; then kill "$srv" 2>/dev/null || true; wait "$srv" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for f in include/VornProxyApi.h lib/pkgconfig/VornProxyApi.pc \
         lib/cmake/VornProxyApi/VornProxyApiConfig.cmake \
         lib/cmake/VornProxyApi/VornProxyApiConfigVersion.cmake bin/vornctl bin/vorn-devserver; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
soname=$(readelf -d "$prefix/lib/libVornProxyApi.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libVornProxyApi.so.1 ] || fail "soname is '$soname'"
[ -e "$prefix/lib/$soname" ] || fail "missing lib/$soname"

portfile=$work/port
"$prefix/bin/vorn-devserver" --port 0 --port-file "$portfile" >"$work/devserver.log" 2>&1 &
srv=$!
for _ in $(seq 100); do [ -s "$portfile" ] && break; sleep 0.05; done
port=$(cat "$portfile")

# pkg-config, with the prefix given nowhere but in PKG_CONFIG_PATH.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libs=$(pkg-config --libs VornProxyApi)
[ "${libs% }" = "-L$prefix/lib -lVornProxyApi" ] || fail "pkg-config --libs: $libs"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/by_pkgconfig" "$src/consumer/consumer.c" \
   $(pkg-config --cflags --libs VornProxyApi) -Wl,-rpath,"$prefix/lib"
"$work/by_pkgconfig" 127.0.0.1 "$port" | grep -q "success" || fail "pkg-config consumer"

# find_package.
cmake -S "$src/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_RPATH="$prefix/lib" >"$work/consumer.log" 2>&1 || {
  cat "$work/consumer.log"; fail "find_package configure"; }
cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || {
  cat "$work/consumer.log"; fail "find_package build"; }
"$work/consumer/consumer" 127.0.0.1 "$port" | grep -q "success" || fail "find_package consumer"

# The README's first C snippet is a whole program.
awk '/^```c$/ {inside=1; next} /^```$/ && inside {exit} inside' "$src/../../README.md" \
  >"$work/readme.c"
[ -s "$work/readme.c" ] || fail "no C snippet in README.md"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/readme" "$work/readme.c" \
   $(pkg-config --cflags --libs VornProxyApi) || fail "README snippet does not compile"

# The installed vornctl finds the installed library by itself.
VORN_PORT=$port "$prefix/bin/vornctl" ping | grep -q '^ConnectionsAccepted,' || fail "vornctl ping"
# The installed Python package imports with Debian's interpreter and finds
# the installed library without VORN_LIB.
pydir=$(echo "$prefix"/lib/python3*/dist-packages)
[ -e "$pydir/vornproxy/__init__.py" ] || fail "missing the vornproxy package"
PYTHONPATH=$pydir PYTHONDONTWRITEBYTECODE=1 env -u VORN_LIB /usr/bin/python3 -c "
import vornproxy
with vornproxy.Client('127.0.0.1', $port) as c:
    assert c.performance()['ConnectionsOpen'] >= 1
print(vornproxy.library_version())" >"$work/python.log" 2>&1 || {
  cat "$work/python.log"; fail "installed Python package"; }
echo "install checks passed"
