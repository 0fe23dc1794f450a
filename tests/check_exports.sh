#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with a list of names,
# and checks that the library's own calls of those names bind inside it (no
# dynamic relocation names one, so a host's function of the same name is never
# called by the library).
set -euo pipefail
lib=$1 list=$2
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWDBVR]$/ {print $3}' | sort -u)
expected=$(grep -v '^#' "$list" | sed '/^$/d' | sort -u)
if [ "$actual" != "$expected" ]; then
  echo "export set differs (< expected, > actual):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
relocated=$(readelf -rW "$lib" | awk 'NF >= 5 {print $5}' | sed 's/@.*//' | sort -u)
interposable=$(comm -12 <(echo "$expected") <(echo "$relocated"))
if [ -n "$interposable" ]; then
  echo "the library calls these exports through the dynamic symbol table:"
  echo "$interposable"
  exit 1
fi
echo "export set matches: $(echo "$expected" | wc -l) names, all bound inside the library"
