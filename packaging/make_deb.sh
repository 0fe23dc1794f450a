#!/usr/bin/env bash
# Makes vornproxyapi_<version>_<arch>.deb in OUT_DIR from a built Linux build
# folder: the library with its soname link, the header, the pkg-config file,
# the CMake package, vornctl and vorn-devserver under /usr, stripped; the
# dependencies are what dpkg-shlibdeps reads from the binaries (the C and C++
# runtimes, Snappy). The Python package is not in it: pip or the tarball
# bring it. Prints the package's path.
#   make_deb.sh BUILD_DIR OUT_DIR
# VORN_DEB_MAINTAINER names the maintainer ("Name <address>").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=$(project_version "$build")
package=vornproxyapi
arch=$(dpkg --print-architecture)
maintainer=${VORN_DEB_MAINTAINER:-The VornProxyApi authors <maintainers@vornproxyapi.invalid>}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
umask 022

DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null
rm -rf "$root"/usr/lib/python3*
doc=$root/usr/share/doc/$package
mkdir -p "$doc" "$root/DEBIAN"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: VornProxyApi"
  echo
  echo "Files: *"
  echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$here/../LICENSE" | head -1)"
  echo "License: Expat"
  sed -n '/^Permission/,$p' "$here/../LICENSE" | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
# A native package's changelog: this version, stamped with the build's time.
{
  echo "$package ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- $maintainer  $(date -R -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}")"
} | gzip -9n >"$doc/changelog.gz"

# The library is this package's: programs built against it depend on it, and
# the loader's cache is refreshed when it comes or goes.
echo "libVornProxyApi 1 $package (>= $version)" >"$root/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"$root/DEBIAN/triggers"

mkdir -p "$stage/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O -S"$root" -l"$root/usr/lib" -x"$package" \
  "$root"/usr/lib/libVornProxyApi.so.* "$root"/usr/bin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

cat >"$root/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: libs
Priority: optional
Description: client library of the Vorn process-data server
 VornProxyApi gives C, C++, Delphi, VBA and Python hosts access to a Vorn
 process-data server: numeric, string and image points with current values
 and history, and the server's configuration objects, through a flat C
 interface.
 .
 This package holds the shared library, its header, pkg-config file and
 CMake package, the command-line client vornctl and vorn-devserver, a small
 server speaking the same protocol for the tests of hosts.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root"/DEBIAN/*

deb=$out/${package}_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
