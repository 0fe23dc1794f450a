#!/usr/bin/env bash
# The Linux archive and the Debian package as a user meets them, made from a
# built Linux build folder:
#   the tarball, unpacked into a folder of another name: its vornctl talks to
#   its vorn-devserver, and a C program builds through its pkg-config file
#   (found by PKG_CONFIG_PATH alone) and runs;
#   the .deb: dpkg-deb --contents and --info show the files and the
#   dependencies, lintian reports no error (its warnings are printed), and
#   its contents unpacked into a scratch folder run (the machine's own system
#   is never touched).
#   check_linux_packages.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
. "$src/packaging/common.sh"
version=$(project_version "$build")
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

start_devserver() {  # program
  "$1" --port 0 --port-file "$work/port" >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  [ -s "$work/port" ] || { cat "$work/server.log"; fail "$1 did not start"; }
  port=$(cat "$work/port")
}
stop_devserver() {
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
  rm -f "$work/port"
}

# --- the tarball --------------------------------------------------------
tarball=$("$src/packaging/make_linux_tarball.sh" "$build" "$work/dist")
[ "$(basename "$tarball")" = "VornProxyApi-$version-linux-x86_64.tar.gz" ] ||
  fail "archive named $(basename "$tarball")"
mkdir "$work/anywhere"
tar xzf "$tarball" -C "$work/anywhere"
# Moved after unpacking: nothing may point at the folder it was made in.
mv "$work/anywhere/VornProxyApi-$version-linux-x86_64" "$work/anywhere/moved"
tree=$work/anywhere/moved
for f in bin/vornctl bin/vorn-devserver include/VornProxyApi.h lib/libVornProxyApi.so.1 \
         lib/pkgconfig/VornProxyApi.pc lib/cmake/VornProxyApi/VornProxyApiConfig.cmake; do
  [ -e "$tree/$f" ] || fail "the tarball has no $f"
done
start_devserver "$tree/bin/vorn-devserver"
VORN_PORT=$port "$tree/bin/vornctl" write tar.check 7.25 --time 5 || fail "vornctl write"
read=$(VORN_PORT=$port "$tree/bin/vornctl" read tar.check --times seconds) || fail "vornctl read"
[ "$read" = $'name,time,value,status\ntar.check,5,7.25,0' ] || fail "vornctl read gave: $read"
# shellcheck disable=SC2046
PKG_CONFIG_PATH=$tree/lib/pkgconfig cc -std=c99 -Wall -Werror -o "$work/consumer" \
  "$src/tests/install/consumer/consumer.c" $(PKG_CONFIG_PATH=$tree/lib/pkgconfig pkg-config --cflags --libs VornProxyApi) \
  -Wl,-rpath,"$tree/lib" || fail "building through the tarball's pkg-config file"
out=$("$work/consumer" 127.0.0.1 "$port") || fail "the pkg-config consumer"
grep -q success <<<"$out" || fail "the pkg-config consumer: $out"
stop_devserver

# --- the Debian package -------------------------------------------------
deb=$("$src/packaging/make_deb.sh" "$build" "$work/dist")
[ "$(basename "$deb")" = "vornproxyapi_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package named $(basename "$deb")"
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/lib/libVornProxyApi.so.$version ./usr/lib/libVornProxyApi.so.1 ./usr/lib/libVornProxyApi.so \
         ./usr/include/VornProxyApi.h ./usr/lib/pkgconfig/VornProxyApi.pc \
         ./usr/lib/cmake/VornProxyApi/VornProxyApiConfig.cmake ./usr/bin/vornctl ./usr/bin/vorn-devserver \
         ./usr/share/doc/vornproxyapi/copyright; do
  grep -q " $f\( -> .*\)\?$" <<<"$contents" || fail "the package has no $f:"$'\n'"$contents"
done
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb --field "$deb" Depends)
for dependency in libsnappy1v5 libstdc++6 libc6; do
  grep -q "\b$dependency\b" <<<"$depends" || fail "no dependency on $dependency: $depends"
done
info=$(dpkg-deb --info "$deb")
grep -Eq ' shlibs *$' <<<"$info" || fail "no shlibs control file"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"
# The files themselves run from a scratch folder.
dpkg-deb -x "$deb" "$work/scratch"
start_devserver "$work/scratch/usr/bin/vorn-devserver"
out=$(VORN_PORT=$port "$work/scratch/usr/bin/vornctl" ping) || fail "the package's vornctl"
grep -q '^ConnectionsAccepted,' <<<"$out" || fail "the package's vornctl: $out"
stop_devserver
echo "Linux package checks passed"
