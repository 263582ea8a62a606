#!/usr/bin/env bash
# Set up, build and start Tarnwick. Without a display, a virtual one is
# started with a window manager, a notification-area host and a VNC server.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tarnwick

if [ -n "${DISPLAY:-}" ]; then
  exec build/tarnwick
fi

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

dfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$dfile" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$dfile" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '[:space:]' <"$dfile")"
rm -f "$dfile"
openbox --sm-disable --config-file "$(pwd)/tests/x11/openbox-rc.xml" >/dev/null 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 --transparent false --tint 0x808080 >/dev/null 2>&1 &
pids+=($!)
x11vnc -display "$DISPLAY" -localhost -forever -shared -nopw -quiet -rfbport 5900 >/dev/null 2>&1 &
pids+=($!)
# A session bus of the display's own, so that `tarnwick capture screen` and
# the other commands reach the program (a machine without a desktop has none).
bfile=$(mktemp)
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$bfile" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$bfile" ] && break; sleep 0.05; done
bus=$(head -n 1 "$bfile")
rm -f "$bfile"
if [ -n "$bus" ]; then
  export DBUS_SESSION_BUS_ADDRESS="$bus"
  reach="export DISPLAY=$DISPLAY DBUS_SESSION_BUS_ADDRESS='$bus'"
else
  unset DBUS_SESSION_BUS_ADDRESS  # Tarnwick runs without one; captures are then made by the command
  reach="export DISPLAY=$DISPLAY    (no session bus could be started)"
fi

cat <<MSG
No desktop was found, so Tarnwick runs on a virtual display:
  display      $DISPLAY  (e.g. DISPLAY=$DISPLAY xdotool key Print)
  see it       a VNC viewer on this machine at localhost:5900
               (from elsewhere: ssh -L 5900:localhost:5900 this-machine)
  captures     $(pwd)/build/screenshots/
  commands     in another terminal on this machine, first
                 $reach
               then e.g. $(pwd)/build/tarnwick capture screen
Press Ctrl+C here to stop everything.
MSG
build/tarnwick
