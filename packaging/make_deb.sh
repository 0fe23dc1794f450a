#!/usr/bin/env bash
# Makes the Debian packages in OUT_DIR from a built Linux build folder, split
# as Debian's shared-library rules ask:
#   libvornproxyapi1_<version>_<arch>.deb      the library and its soname link
#       (named after the soname, with shlibs and the ldconfig trigger);
#   libvornproxyapi-dev_<version>_<arch>.deb   the header, the .so link, the
#       pkg-config file, the CMake package and the user docs;
#   vornproxyapi-tools_<version>_<arch>.deb    vornctl and vorn-devserver with
#       manual pages made from their --help.
# Everything lives under /usr, stripped; each package carries the copyright
# and a changelog; the dependencies on other packages are what dpkg-shlibdeps
# reads from the binaries (the C and C++ runtimes, Snappy, this library).
# The Python package is not in them: pip or the tarball bring it. Prints the
# packages' paths.
#   make_deb.sh BUILD_DIR OUT_DIR
# VORN_DEB_MAINTAINER names the maintainer ("Name <address>").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
. "$here/common.sh"
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=$(project_version "$build")
soversion=${version%%.*}
runtime=libvornproxyapi$soversion dev=libvornproxyapi-dev tools=vornproxyapi-tools
arch=$(dpkg --print-architecture)
maintainer=${VORN_DEB_MAINTAINER:-The VornProxyApi authors <maintainers@vornproxyapi.invalid>}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
umask 022

# One install, then each file moved into the package that owns it;
# dpkg-shlibdeps finds the library's shlibs under debian/<package>.
install=$stage/install
DESTDIR=$install cmake --install "$build" --prefix /usr --strip >/dev/null
rm -rf "$install"/usr/lib/python3*
take() {  # package, paths under the install
  local package=$1 path; shift
  for path in "$@"; do
    mkdir -p "$stage/debian/$package/$(dirname "$path")"
    mv "$install/$path" "$stage/debian/$package/$path"
  done
}
(cd "$install" && ls usr/lib/libVornProxyApi.so.*) >"$stage/runtime.list"
mapfile -t runtime_files <"$stage/runtime.list"
take "$runtime" "${runtime_files[@]}"
take "$dev" usr/include usr/lib/libVornProxyApi.so usr/lib/pkgconfig usr/lib/cmake
take "$tools" usr/bin
# pkg-config looks in the architecture's own folder first, also when it
# cross-builds; the file names its places by /usr alone, so it moves as is.
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
mkdir -p "$stage/debian/$dev/usr/lib/$triplet"
mv "$stage/debian/$dev/usr/lib/pkgconfig" "$stage/debian/$dev/usr/lib/$triplet/"
left=$(cd "$install" && find . -type f -o -type l)
[ -z "$left" ] || { echo "files in no package: $left" >&2; exit 1; }

docs() {  # package: copyright and changelog
  local doc=$stage/debian/$1/usr/share/doc/$1
  mkdir -p "$doc"
  {
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: VornProxyApi"
    echo
    echo "Files: *"
    echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$src/LICENSE" | head -1)"
    echo "License: Expat"
    sed -n '/^Permission/,$p' "$src/LICENSE" | sed 's/^$/./; s/^/ /'
  } >"$doc/copyright"
  # A native package's changelog: this version, stamped with the build's time.
  {
    echo "vornproxyapi ($version) unstable; urgency=medium"
    echo
    echo "  * Release $version."
    echo
    echo " -- $maintainer  $(date -R -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}")"
  } | gzip -9n >"$doc/changelog.gz"
}
for package in "$runtime" "$dev" "$tools"; do docs "$package"; done
# The user docs go with the development files, where a programmer looks.
user_docs "$stage/debian/$dev/usr/share/doc/$dev"

man=$stage/debian/$tools/usr/share/man/man1
mkdir -p "$man"
run_tool() { LD_LIBRARY_PATH=$stage/debian/$runtime/usr/lib "$@"; }
man_page vornctl "$version" "command-line client of a Vorn process-data server" \
  run_tool "$stage/debian/$tools/usr/bin/vornctl" | gzip -9n >"$man/vornctl.1.gz"
man_page vorn-devserver "$version" "small server speaking the Vorn process-data protocol, for tests of hosts" \
  run_tool "$stage/debian/$tools/usr/bin/vorn-devserver" | gzip -9n >"$man/vorn-devserver.1.gz"

# The library is the runtime package's: programs built against it depend on
# it, and the loader's cache is refreshed when it comes or goes.
mkdir -p "$stage/debian/$runtime/DEBIAN"
echo "libVornProxyApi $soversion $runtime (>= $version)" >"$stage/debian/$runtime/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"$stage/debian/$runtime/DEBIAN/triggers"
printf 'Source: vornproxyapi\n' >"$stage/debian/control"
for package in "$runtime" "$tools"; do
  printf '\nPackage: %s\nArchitecture: any\n' "$package" >>"$stage/debian/control"
done
shlibdeps() {  # package, binaries
  local package=$1 depends; shift
  depends=$(cd "$stage" && dpkg-shlibdeps -O -l"$stage/debian/$runtime/usr/lib" -x"$package" "$@" \
    2>/dev/null | sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies of $package" >&2; exit 1; }
  echo "$depends"
}

control() {  # package, section, depends, description (first line: synopsis)
  local package=$1 section=$2 depends=$3 description=$4 root=$stage/debian/$1
  mkdir -p "$root/DEBIAN"
  {
    echo "Package: $package"
    echo "Source: vornproxyapi"
    echo "Version: $version"
    echo "Architecture: $arch"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
    echo "Depends: $depends"
    # The single package of earlier releases held all of these files.
    echo "Breaks: vornproxyapi"
    echo "Replaces: vornproxyapi"
    echo "Section: $section"
    echo "Priority: optional"
    echo "Description: $description"
  } >"$root/DEBIAN/control"
  # The install copies some files with the permissions of their sources,
  # which a checkout may have made group-writable.
  chmod -R go-w "$root"
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  chmod 0644 "$root"/DEBIAN/*
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${package}_${version}_$arch.deb" >/dev/null
  echo "$out/${package}_${version}_$arch.deb"
}

about=" VornProxyApi gives C, C++, Delphi, VBA and Python hosts access to a Vorn
 process-data server: numeric, string and image points with current values
 and history, and the server's configuration objects, through a flat C
 interface.
 ."
control "$runtime" libs "$(shlibdeps "$runtime" "$stage/debian/$runtime"/usr/lib/libVornProxyApi.so.*)" \
  "client library of the Vorn process-data server
$about
 This package holds the shared library."
control "$dev" libdevel "$runtime (= $version)" \
  "client library of the Vorn process-data server (development files)
$about
 This package holds the header, the pkg-config file, the CMake package and
 the user's guide and API reference."
control "$tools" net "$(shlibdeps "$tools" "$stage/debian/$tools"/usr/bin/*)" \
  "command-line client and test server of the Vorn process-data server
$about
 This package holds vornctl, the command-line client, and vorn-devserver, a
 small server speaking the same protocol for the tests of hosts."
