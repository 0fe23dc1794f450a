#!/usr/bin/env bash
# Makes VornProxyApi-<version>-linux-x86_64.tar.gz in OUT_DIR from a built
# Linux build folder: the tree `cmake --install` makes (stripped) with
# README.md, LICENSE and the docs beside it, under one top folder, relocatable: the programs find the library through $ORIGIN, the
# CMake package through its own place, pkg-config through ${pcfiledir} and
# the Python package through its own path. Prints the archive's path.
#   make_linux_tarball.sh BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=$(project_version "$build")
name=VornProxyApi-$version-linux-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name

cmake --install "$build" --prefix "$root" --strip >/dev/null
user_docs "$root"
cp "$here/../LICENSE" "$root/"
# The install writes its prefix into two files; make both relative.
pc=$root/lib/pkgconfig/VornProxyApi.pc
sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$pc"
for note in "$root"/lib/python3*/dist-packages/vornproxy/_installed.py; do
  [ -e "$note" ] || continue
  library=$(sed -n 's/^LIBRARY = "\(.*\)"$/\1/p' "$note")
  relative=$(realpath -m -s --relative-to="$(dirname "$note")" "$library")
  cat >"$note" <<PY
# The library installed with this package, found from the package's own place.
import os

LIBRARY = os.path.normpath(os.path.join(os.path.dirname(__file__), "$relative"))
PY
done

# The install copies some files with the permissions of their sources,
# which a checkout may have made group-writable.
chmod -R go-w "$root"
tar --owner=0 --group=0 --numeric-owner --sort=name -czf "$out/$name.tar.gz" -C "$stage" "$name"
echo "$out/$name.tar.gz"
