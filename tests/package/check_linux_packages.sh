#!/usr/bin/env bash
# The Linux archive and the Debian packages as a user meets them, made from a
# built Linux build folder:
#   both made with only the programs of the packages scripts/package installs
#   on PATH (and that list holds no test tool);
#   the tarball, unpacked into a folder of another name: it carries README.md,
#   LICENSE and the docs, its vornctl talks to its vorn-devserver, and a C
#   program builds through its pkg-config file (found by PKG_CONFIG_PATH
#   alone) and runs;
#   the .deb files: each holds what its part of the shared-library split
#   owns and depends on the right packages, lintian reports no error and no
#   warning (its notes are printed), and the three
#   unpacked into one scratch root work together: the tools run with the
#   runtime package's library, the manual pages read, and a C program builds
#   through the -dev package's pkg-config file (the machine's own system is
#   never touched).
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
# scripts/package installs the build and packaging tools and nothing of the
# tests; the packaging steps run with only those on PATH.
test_tools=$(scripts_deps_list=$("$src/scripts/deps.sh" --list package) &&
  grep -xE 'clang.*|lib(gtest|gmock|benchmark|fuzzer).*|googletest|ccache|fpc|lintian|wine.*|python3-(pytest|numpy|pandas)|valgrind' \
    <<<"$scripts_deps_list" || true)
[ -z "$test_tools" ] || fail "scripts/package would install test tools: $test_tools"
packaging_step() { "$src/tests/package/with_package_tools.sh" "$work" "$@"; }

tarball=$(packaging_step "$src/packaging/make_linux_tarball.sh" "$build" "$work/dist")
[ "$(basename "$tarball")" = "VornProxyApi-$version-linux-x86_64.tar.gz" ] ||
  fail "archive named $(basename "$tarball")"
mkdir "$work/anywhere"
tar xzf "$tarball" -C "$work/anywhere"
# Moved after unpacking: nothing may point at the folder it was made in.
mv "$work/anywhere/VornProxyApi-$version-linux-x86_64" "$work/anywhere/moved"
tree=$work/anywhere/moved
for f in bin/vornctl bin/vorn-devserver include/VornProxyApi.h lib/libVornProxyApi.so.1 \
         lib/pkgconfig/VornProxyApi.pc lib/cmake/VornProxyApi/VornProxyApiConfig.cmake \
         README.md LICENSE docs/guide.md docs/api.md; do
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

# --- the Debian packages ------------------------------------------------
arch=$(dpkg --print-architecture)
packaging_step "$src/packaging/make_deb.sh" "$build" "$work/dist" >"$work/debs"
mapfile -t debs <"$work/debs"
runtime=$work/dist/libvornproxyapi1_${version}_$arch.deb
dev=$work/dist/libvornproxyapi-dev_${version}_$arch.deb
tools=$work/dist/vornproxyapi-tools_${version}_$arch.deb
[ "${debs[*]}" = "$runtime $dev $tools" ] || fail "the packages made: ${debs[*]}"

has() {  # package, files (a link as "name -> target")
  local deb=$1 contents f; shift
  contents=$(dpkg-deb --contents "$deb" | sed 's/^.* \.\//\//')
  for f in "$@"; do
    grep -qxF "$f" <<<"$contents" || fail "$(basename "$deb") has no $f:"$'\n'"$contents"
  done
}
has "$runtime" "/usr/lib/libVornProxyApi.so.$version" "/usr/lib/libVornProxyApi.so.1 -> libVornProxyApi.so.$version" \
  /usr/share/doc/libvornproxyapi1/copyright /usr/share/doc/libvornproxyapi1/changelog.gz
has "$dev" /usr/include/VornProxyApi.h "/usr/lib/libVornProxyApi.so -> libVornProxyApi.so.1" \
  "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/pkgconfig/VornProxyApi.pc" \
  /usr/lib/cmake/VornProxyApi/VornProxyApiConfig.cmake /usr/share/doc/libvornproxyapi-dev/copyright \
  /usr/share/doc/libvornproxyapi-dev/docs/guide.md
has "$tools" /usr/bin/vornctl /usr/bin/vorn-devserver /usr/share/man/man1/vornctl.1.gz \
  /usr/share/man/man1/vorn-devserver.1.gz /usr/share/doc/vornproxyapi-tools/copyright
# Nothing twice: dpkg refuses a package whose file another one owns.
owned=$(for deb in "${debs[@]}"; do dpkg-deb --contents "$deb" | grep -v '/$' | sed 's/^.* \.\//\//; s/ -> .*//'; done |
  sort | uniq -d)
[ -z "$owned" ] || fail "files in more than one package: $owned"
# Only the runtime package may hold the library itself (a -dev package with
# it could not be installed beside a newer runtime).
dpkg-deb --contents "$dev" "$tools" 2>/dev/null | grep -q 'libVornProxyApi\.so\.' && fail "the library outside the runtime package"

field() { dpkg-deb --field "$1" "$2"; }
for deb in "${debs[@]}"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb"): version"
done
for dependency in libsnappy1v5 libstdc++6 libc6; do
  grep -q "\b$dependency\b" <<<"$(field "$runtime" Depends)" || fail "the runtime needs $dependency"
done
grep -qF "libvornproxyapi1 (= $version)" <<<"$(field "$dev" Depends)" || fail "-dev: $(field "$dev" Depends)"
grep -qF "libvornproxyapi1 (>= $version)" <<<"$(field "$tools" Depends)" || fail "tools: $(field "$tools" Depends)"
[ "$(dpkg-deb --info "$runtime" shlibs)" = "libVornProxyApi 1 libvornproxyapi1 (>= $version)" ] ||
  fail "the runtime's shlibs: $(dpkg-deb --info "$runtime" shlibs)"
grep -q 'ldconfig' <<<"$(dpkg-deb --info "$runtime" triggers)" || fail "no ldconfig trigger"

command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^[EW]:' "$work/lintian.log" || fail "lintian reports errors or warnings"

# The three unpacked into one root work together.
root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
export LD_LIBRARY_PATH=$root/usr/lib
[ "$(ldd "$root/usr/bin/vornctl" | sed -n 's/.*libVornProxyApi.so.1 => \([^ ]*\).*/\1/p')" = \
  "$root/usr/lib/libVornProxyApi.so.1" ] || fail "vornctl does not load the runtime package's library"
start_devserver "$root/usr/bin/vorn-devserver"
out=$(VORN_PORT=$port "$root/usr/bin/vornctl" ping) || fail "the package's vornctl"
grep -q '^ConnectionsAccepted,' <<<"$out" || fail "the package's vornctl: $out"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/deb_consumer" "$src/tests/install/consumer/consumer.c" \
  $(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/pkgconfig \
    pkg-config --cflags --libs VornProxyApi) || fail "building through the -dev package's pkg-config file"
out=$("$work/deb_consumer" 127.0.0.1 "$port") || fail "the -dev package's consumer"
grep -q success <<<"$out" || fail "the -dev package's consumer: $out"
stop_devserver
for page in vornctl vorn-devserver; do
  text=$(zcat "$root/usr/share/man/man1/$page.1.gz")
  grep -q "^\.TH ${page^^} 1 " <<<"$text" && grep -q '^\.SH DESCRIPTION' <<<"$text" || fail "$page.1 is no manual page"
  grep -q 'port' <<<"$text" || fail "$page.1 holds no help"
done
zcat "$root/usr/share/man/man1/vornctl.1.gz" | grep -q '^\.SS vornctl history' || fail "vornctl.1 has no subcommands"
echo "Linux package checks passed"
