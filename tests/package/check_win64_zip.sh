#!/usr/bin/env bash
# The Windows archive as a user meets it: made from a Windows build folder
# and unpacked into an empty folder, it holds exactly its files; every link
# and file path of its pages is one of them and every VORN_ variable they
# name is read by its code; the DLL and
# the programs import nothing but Windows' own DLLs and the DLL carries the
# project's version; under Wine vorn-devserver.exe starts from it, vornctl.exe
# writes and reads a value through it, and a C example built with mingw-w64
# against the archive's include/ and lib/ alone (either import library)
# connects and reads history with the archive's DLL.
#   check_win64_zip.sh BUILD_DIR WINE C_COMPILER
set -euo pipefail
build=$(cd "$1" && pwd) wine=$2 cc=$3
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
winpath() { echo "Z:${1//\//\\}"; }

# Made with only the programs of the packages scripts/package installs.
zip=$("$src/tests/package/with_package_tools.sh" "$work" "$src/packaging/make_win64_zip.sh" "$build" "$work/dist")
[ "$(basename "$zip")" = "VornProxyApi-$version-win64.zip" ] || fail "archive named $(basename "$zip")"
root=$work/unpacked
mkdir "$root"
(cd "$root" && unzip -q "$zip")

expected="LICENSE
README.txt
bin/VornProxyApi.dll
bin/vorn-devserver.exe
bin/vornctl.exe
bindings/delphi/VornProxyApi.pas
bindings/vba/VornProxyApi.bas
docs/api.md
docs/guide.md
docs/hosts.md
examples/c/demo_config.c
examples/c/demo_history.c
examples/c/demo_session.c
examples/c/demo_values.c
examples/delphi/VornConsole.dpr
examples/vba/VornExample.bas
include/VornProxyApi.h
lib/VornProxyApi.def
lib/VornProxyApi.lib
lib/libVornProxyApi.dll.a"
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "the archive holds:"$'\n'"$actual"

for binary in "$root"/bin/*; do
  imports=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  for dll in $imports; do
    case "${dll,,}" in
      kernel32.dll | ws2_32.dll | msvcrt.dll) ;;
      *) fail "$(basename "$binary") imports $dll" ;;
    esac
  done
done
strings -el "$root/bin/VornProxyApi.dll" | grep -A1 -x FileVersion | grep -qx "$version" ||
  fail "the DLL's version resource does not say $version"
grep -q "VornProxyApi $version for Windows" "$root/README.txt" || fail "README.txt names no version"
# What the pages point to is in the archive, and what they name is read.
python3 "$src/tests/package/check_shipped_pages.py" "$root" || fail "the pages name what the archive lacks"

# Every program runs from the unpacked folder, with the path of no build.
export WINEPATH
WINEPATH=$(winpath "$root/bin")
mkdir "$work/run"
cd "$work/run"
"$wine" "$root/bin/vorn-devserver.exe" --port 0 --port-file port.txt >server.log 2>&1 &
server=$!
for _ in $(seq 300); do
  [ -s port.txt ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[ -s port.txt ] || { cat server.log; fail "vorn-devserver.exe did not start"; }
port=$(tr -d '\r\n' <port.txt)

"$wine" "$root/bin/vornctl.exe" --port "$port" write zip.check 42.5 --time 2026-01-01T00:00:00Z ||
  fail "vornctl.exe write"
read=$("$wine" "$root/bin/vornctl.exe" --port "$port" read zip.check --times seconds) ||
  fail "vornctl.exe read"
[ "$read" = $'name,time,value,status\nzip.check,1767225600,42.5,0' ] || fail "vornctl.exe read gave: $read"

for import_library in libVornProxyApi.dll.a VornProxyApi.lib; do
  "$cc" -std=c99 -Wall -Werror -I"$root/include" -o demo_history.exe \
    "$root/examples/c/demo_history.c" -L"$root/lib" -l:"$import_library" || fail "building against $import_library"
  out=$("$wine" ./demo_history.exe 127.0.0.1 "$port") || { echo "$out"; fail "the C example ($import_library)"; }
  grep -q "ConnectToServer(127.0.0.1, $port) = 0" <<<"$out" || { echo "$out"; fail "the C example did not connect"; }
  # 60 values fill the example's buffer: -1004 says the range holds more.
  grep -Eq "^GetHistRaw\(last hour\) = (0|-1004): 60 values" <<<"$out" || { echo "$out"; fail "the C example read no history"; }
done
echo "Windows archive checks passed"
