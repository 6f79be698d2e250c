#!/bin/sh
# Runs a program on a virtual display of its own. Xvfb picks a free display
# number itself (-displayfd), so parallel runs cannot race for the same one.
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if [ ! -s "$dir/display" ]; then
  echo "Xvfb did not start:" >&2; cat "$dir/log" >&2
  kill $server 2>/dev/null; rm -rf "$dir"; exit 1
fi
DISPLAY=:$(cat "$dir/display") "$@"
rc=$?
kill $server 2>/dev/null
wait $server 2>/dev/null
rm -rf "$dir"
exit $rc
