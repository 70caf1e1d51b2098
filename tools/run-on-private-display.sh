#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, a 1280x1024x24 screen) and
# exits with the command's status; the server ends with it.
#   bash tools/run-on-private-display.sh COMMAND [ARGUMENT...]
# The server picks a free display number itself (-displayfd), so servers
# started at once never share one; it does not reset when its last client
# leaves (a resetting server drops the connections that arrive meanwhile);
# and only the holder of this run's cookie may connect.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi

work=$(mktemp -d -t private-display.XXXXXX)
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT

# The cookie file: one entry of any address and any display number
# (family 0xffff, empty address and number), so it holds whichever number
# the server takes.
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
{
  printf '\xff\xff\x00\x00\x00\x00\x00\x12MIT-MAGIC-COOKIE-1\x00\x10'
  printf "$(printf '%s' "$cookie" | sed 's/../\\x&/g')"
} >"$work/Xauthority"

# A server can still lose its number to one that took the number's lock file
# first (xvfb-run's way); then the next start picks another.
display=""
for try in 1 2 3; do
  rm -f "$work/number"
  mkfifo "$work/number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -auth "$work/Xauthority" \
    3>"$work/number" >"$work/server.log" 2>&1 &
  server=$!
  # The number arrives once the server accepts connections; none if it ended.
  if read -r -t 30 display <"$work/number" && [ -n "$display" ]; then
    break
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
  display=""
done
if [ -z "$display" ]; then
  echo "run-on-private-display: Xvfb did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi

status=0
DISPLAY=":$display" XAUTHORITY="$work/Xauthority" "$@" || status=$?
exit $status
