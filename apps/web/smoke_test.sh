#!/usr/bin/env bash
# The web build in a phone-sized headless Chromium, served by creak-server: it must draw the
# main menu, open level selection and house 1 on taps, show level 1's objective card and start
# the level on its OK, and keep its storage over a reload. Skipped (77) when the web build has
# not been made or there is no Chromium. The screenshots are kept in $CREAK_WEB_SHOTS if set.
# Usage: smoke_test.sh CREAK_SERVER WEB_BUILD_DIR
set -euo pipefail
server_bin=$1
web_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$web_dir/creak.wasm" ] || [ ! -f "$web_dir/index.html" ]; then
  echo "web smoke: skipped, there is no web build in $web_dir (cmake --preset web && cmake --build --preset web)"
  exit 77
fi
if ! command -v "${CHROMIUM:-chromium}" > /dev/null || ! command -v node > /dev/null; then
  echo "web smoke: skipped, chromium or node is not installed"
  exit 77
fi
work=$(mktemp -d)
"$server_bin" --port 0 --web "$web_dir" --database "$work/server.db" --quiet > "$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2> /dev/null || true; wait $server 2> /dev/null || true; rm -rf "$work"' EXIT
port=""
for _ in $(seq 200); do
  port=$(sed -n 's/^creak-server: serving .* on [^ ]*:\([0-9]*\) from .*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  kill -0 $server 2> /dev/null || { cat "$work/server.log"; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "web smoke: creak-server did not start"; cat "$work/server.log"; exit 1; }
node --no-warnings --experimental-websocket "$here/smoke_test.mjs" "http://127.0.0.1:$port/" "${CREAK_WEB_SHOTS:-$work}"
