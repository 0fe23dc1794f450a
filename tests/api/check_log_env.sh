#!/usr/bin/env bash
# Runs a host under each VORN_LOG setting and checks where its one message
# went: "setting|expected standard output|expected standard error".
#   check_log_env.sh [--emulator PROGRAM] [--start-message TEXT] HOST
# On Windows the library's start message comes first, into the same place;
# the C runtime writes line ends there as CR LF, which the comparison ignores.
set -euo pipefail
run=() start=""
while [ $# -gt 1 ]; do
  case $1 in
    --emulator) run+=("$2"); shift 2 ;;
    --start-message) start=$2$'\n'; shift 2 ;;
    *) break ;;
  esac
done
run+=("$1")
msg="VornProxyApi dispose."
fail=0
while IFS='|' read -r setting want_out want_err; do
  out=$(mktemp) err=$(mktemp)
  if [ "$setting" = "<unset>" ]; then
    env -u VORN_LOG "${run[@]}" >"$out" 2>"$err"
  else
    VORN_LOG=$setting "${run[@]}" >"$out" 2>"$err"
  fi
  got_out=$(tr -d '\r' <"$out") got_err=$(tr -d '\r' <"$err")
  rm -f "$out" "$err"
  if [ "$got_out" != "${want_out//MSG/$start$msg}" ] ||
     [ "$got_err" != "${want_err//MSG/$start$msg}" ]; then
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
