#!/bin/sh
# Runs one command under a private Xvfb server so display tests never depend on the caller's
# desktop. The server picks a free display number itself (-displayfd) and dies with us.
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "with-xvfb: Xvfb is not installed" >&2; exit 1; }
fifo=$(mktemp -u /tmp/voxra-xvfb.XXXXXX)
mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
xpid=$!
display=$(head -n 1 "$fifo")
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$xpid" 2>/dev/null
  echo "with-xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $status
