#!/usr/bin/env bash
# Runs a host under each VORN_LOG setting and checks where its one message
# went: "setting|expected standard output|expected standard error".
set -euo pipefail
host=$1
msg="VornProxyApi dispose."
fail=0
while IFS='|' read -r setting want_out want_err; do
  out=$(mktemp) err=$(mktemp)
  if [ "$setting" = "<unset>" ]; then
    env -u VORN_LOG "$host" >"$out" 2>"$err"
  else
    VORN_LOG=$setting "$host" >"$out" 2>"$err"
  fi
  got_out=$(cat "$out") got_err=$(cat "$err")
  rm -f "$out" "$err"
  if [ "$got_out" != "${want_out//MSG/$msg}" ] || [ "$got_err" != "${want_err//MSG/$msg}" ]; then
    echo "VORN_LOG=$setting: stdout '$got_out' stderr '$got_err'"
    fail=1
  fi
done <<'CASES'
<unset>|MSG|
stdout|MSG|
stderr||MSG
off||
unknown-word|MSG|
CASES
exit $fail
