#!/usr/bin/env bash
# Makes VornProxyApi-<version>-win64.zip in OUT_DIR from a built Windows
# build folder (cmake/mingw-w64-x86_64.cmake): the DLL, vorn-devserver.exe
# and vornctl.exe in bin, the import libraries and the .def file in lib, the
# header, the Delphi and VBA bindings, the examples, the guide, the API
# reference and the hosts page, the license and README.txt, the start page
# for Windows. Texts get Windows line ends
# (the VBA editor imports modules only with those). Prints the archive's path.
#   make_win64_zip.sh BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
. "$here/common.sh"
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=$(project_version "$build")
name=VornProxyApi-$version-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
umask 022

put() {  # source file, folder in the archive
  mkdir -p "$root/$2"
  cp "$1" "$root/$2/"
}
put "$build/VornProxyApi.dll" bin
put "$build/devserver/vorn-devserver.exe" bin
put "$build/tools/vornctl.exe" bin
put "$build/VornProxyApi.lib" lib
put "$build/libVornProxyApi.dll.a" lib
put "$build/VornProxyApi.def" lib
put "$src/include/VornProxyApi.h" include
put "$src/bindings/delphi/VornProxyApi.pas" bindings/delphi
put "$src/bindings/vba/VornProxyApi.bas" bindings/vba
# The C examples that are Windows hosts (demo_global makes its folder with
# POSIX calls).
for example in demo_session demo_values demo_history demo_config; do
  put "$src/examples/$example.c" examples/c
done
put "$src/examples/delphi/VornConsole.dpr" examples/delphi
put "$src/examples/vba/VornExample.bas" examples/vba
# The pages a host's developer reads, without what only the repository has
# (its build, its tests, the Python package): the lines between
# "<!-- repository -->" and "<!-- /repository -->" stay out.
mkdir -p "$root/docs"
for page in guide api hosts; do
  sed '/^<!-- repository -->$/,/^<!-- \/repository -->$/d' "$src/docs/$page.md" >"$root/docs/$page.md"
done
put "$src/LICENSE" .
sed "s/@VERSION@/$version/" "$here/README.txt" >"$root/README.txt"

find "$root" -type f \( -name '*.txt' -o -name '*.md' -o -name '*.h' -o -name '*.c' -o -name '*.pas' \
  -o -name '*.dpr' -o -name '*.bas' -o -name '*.def' -o -name LICENSE \) -exec sed -i 's/\r*$/\r/' {} +
# The DLL comes from mingw's strip-free build; strip what a user does not need.
x86_64-w64-mingw32-strip --strip-unneeded "$root"/bin/*.dll "$root"/bin/*.exe

rm -f "$out/$name.zip"
(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -@ "$out/$name.zip")
echo "$out/$name.zip"
