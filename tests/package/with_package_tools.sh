#!/usr/bin/env bash
# Runs a command with only the programs a fresh machine has after
# scripts/deps.sh package on PATH: those of the packages it installs, of what
# they depend on, and of the packages every Debian system has (priority
# required, what a minimal debootstrap installs). A packaging step that
# calls anything else (a test tool, something the machine happens to have)
# fails with "command not found".
#   with_package_tools.sh WORK_DIR COMMAND [ARGS...]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
bin=$work/package-tools-bin
shift
mapfile -t listed < <("$src/scripts/deps.sh" --list package)
{
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "${listed[@]}" | grep -v '^[ <]'
  dpkg-query -W -f='${Package} ${Priority}\n' | awk '$2 == "required" { print $1 }'
} | sort -u >"$work/package-tools.list"
rm -rf "$bin"
mkdir -p "$bin"
# dpkg's file lists, read directly (one dpkg -L per package takes minutes).
while read -r package; do
  cat "/var/lib/dpkg/info/$package.list" "/var/lib/dpkg/info/$package:"*.list 2>/dev/null || true
done <"$work/package-tools.list" | grep -E '^(/usr)?/s?bin/[^/]+$' | sort -u | xargs -r ln -sfn -t "$bin"
# Alternatives that packages in the set register (cc, c++, awk) are not in
# their file lists; take the ones whose target is in the set.
find /etc/alternatives -maxdepth 1 -type l -printf '%f %l\n' | while read -r name target; do
  if [ -e "$bin/${target##*/}" ] && [ ! -e "$bin/$name" ]; then ln -s "$target" "$bin/$name"; fi
done
PATH=$bin exec "$@"
