#!/usr/bin/env bash
# Starts the devserver program on a free loopback port, runs the C host check
# against it and stops the server. An optional first argument runs both
# programs through an emulator (Wine's loader for the Windows build).
#   run_host_check.sh [--emulator PROGRAM] DEVSERVER HOST_CHECK
set -euo pipefail
emulator=()
if [ "$1" = --emulator ]; then
  emulator=("$2")
  shift 2
fi
devserver=$1 host_check=$2
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
# The port file is named relative to the working folder, so the same name
# works for a Windows program under Wine.
"${emulator[@]}" "$devserver" --port 0 --port-file port.txt >server.log 2>&1 &
server=$!
for _ in $(seq 300); do
  [ -s port.txt ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s port.txt ]; then
  echo "the devserver did not start:"
  cat server.log
  exit 1
fi
port=$(tr -d '\r\n' <port.txt)
"${emulator[@]}" "$host_check" 127.0.0.1 "$port"
