#!/bin/sh
# Runs a command on the X display with openbox managing its windows; ends openbox afterwards.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
