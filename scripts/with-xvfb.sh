#!/bin/sh
# Runs a command with DISPLAY set to a private Xvfb server of its own, which is killed by its
# PID afterwards. XVFB_SCREEN sets the screen (default 1280x1024x24).
set -eu
screen="${XVFB_SCREEN:-1280x1024x24}"
ready="$(mktemp)"
# Qt wants a private runtime folder; the session may have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
fi
# Xvfb picks a free display number and writes it to descriptor 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$ready"' EXIT INT TERM
i=0
while [ ! -s "$ready" ]; do
  i=$((i + 1))
  if [ "$i" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$ready")"
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
