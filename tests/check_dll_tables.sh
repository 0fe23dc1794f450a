#!/usr/bin/env bash
# Checks a Windows DLL's tables with objdump: its export table holds exactly
# the names of the list, undecorated, and its import table names Windows
# system DLLs only (the C++ runtime, libgcc, winpthread and Snappy are inside).
set -euo pipefail
dll=$1 list=$2
dump=$(x86_64-w64-mingw32-objdump -p "$dll")
actual=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
         sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort -u)
expected=$(grep -v '^#' "$list" | sed '/^$/d' | sort -u)
status=0
if [ -z "$actual" ] || [ "$actual" != "$expected" ]; then
  echo "export table differs (< expected, > actual):"
  diff <(echo "$expected") <(echo "$actual") || true
  status=1
else
  echo "export table matches: $(echo "$expected" | wc -l) names"
fi
imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
system='^(kernel32|ws2_32|msvcrt|ucrtbase|advapi32|user32|ntdll|api-ms-win-[a-z0-9-]+)\.dll$'
foreign=$(echo "$imports" | grep -Ev "$system" || true)
if [ -n "$foreign" ]; then
  echo "imports DLLs that are not part of Windows: $foreign"
  status=1
else
  echo "imports only system DLLs: $(echo $imports)"
fi
exit $status
