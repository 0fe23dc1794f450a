#!/usr/bin/env bash
# No script names a temporary file another user could guess and plant first:
# no `$$` (the process number), no `mktemp -u` (a name only, made by nobody)
# and no fixed name under /tmp. Temporaries come from `mktemp` or
# `mktemp -d`, which create them new. Scripts run as root in CI, so a planted
# link would be written through with root's rights.
set -euo pipefail
root=${1:?usage: check_script_temporaries.sh SOURCE_DIR}
cd "$root"
scripts=$( (ls scripts/* .ci/* 2>/dev/null; find packaging tests -name '*.sh') | sort -u)
found=0
for f in $scripts; do
  [ -f "$f" ] || continue
  # Comments may speak of these forms; code may not use them.
  if grep -nE '^[^#]*(\$\$|\$\{\$\}|mktemp[^|;&]*[[:space:]]-[a-zA-Z]*u|/tmp/)' "$f"; then
    echo "^ $f: a guessable temporary name (use mktemp or mktemp -d)"
    found=1
  fi
done
[ "$found" = 0 ] && echo "no script names a guessable temporary"
exit "$found"
