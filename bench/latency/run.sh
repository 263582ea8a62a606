#!/usr/bin/env bash
# Latency of the running tray program, on a virtual display with a picture on
# it and a private session bus:
#  - hotkey to file: an XTest Print Screen press until the JPEG is closed
#    (inotify), median of PRESSES, against the in-process capture floor
#    (bench/capture's capture_loop, the same capture without the hotkey);
#  - `tarnwick capture screen` delivered to the running program over D-Bus,
#    as a whole process, median of RUNS.
#   bench/latency/run.sh [--short] [BUILD_DIR] [PRESSES] [RUNS]
# Target: hotkey to file within 1.2x the floor plus 2 ms.
# --short (what ./test.sh runs): 3 presses, 2 runs, no target.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
build=$(cd "${1:-$root/build}" && pwd)
presses=${2:-$([ $short = 1 ] && echo 3 || echo 50)}
runs=${3:-$([ $short = 1 ] && echo 2 || echo 20)}
floor_runs=$([ $short = 1 ] && echo 2 || echo 20)
cmake --build "$build" --target hotkey_latency capture_loop tarnwick tarnwick-tray >/dev/null

exec "$root/tests/x11/with-xvfb" --wm --tray --bus -- bash -c '
  set -euo pipefail
  build='"$build"' presses='"$presses"' runs='"$runs"' floor_runs='"$floor_runs"' short='"$short"'
  work=$(mktemp -d)
  pid=
  trap "kill \$pid 2>/dev/null; wait 2>/dev/null; rm -rf $work" EXIT
  convert -size 1920x1080 plasma:fractal -seed 7 "$work/picture.png" 2>/dev/null || convert -size 1920x1080 gradient:red-blue "$work/picture.png"
  display -window root "$work/picture.png" >/dev/null 2>&1 || true
  cp "$build/tarnwick" "$build/tarnwick-tray" "$work/"
  mkdir -p "$work/shots" "$work/floor"
  printf "[settings]\nstartwindows=0\nscreendir=%s/shots/\n[general]\nfiletype=1\ncompression=8\n" "$work" > "$work/config.ini"
  XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work "$work/tarnwick" & pid=$!
  sleep 3
  kill -0 $pid 2>/dev/null || { echo "the program did not start" >&2; exit 1; }
  "$build/bench/latency/hotkey_latency" "$work/shots" 3 >/dev/null  # warm the buffers
  hot=$("$build/bench/latency/hotkey_latency" "$work/shots" "$presses")
  echo "$hot"
  "$build/bench/capture/capture_loop" jpeg 2 "$work/floor" >/dev/null
  floor=$("$build/bench/capture/capture_loop" jpeg "$floor_runs" "$work/floor")
  echo "in-process capture floor (capture_loop jpeg): $floor ms"
  times=()
  for ((i = 0; i < runs; i++)); do
    s=$(date +%s%N); XDG_RUNTIME_DIR=$work "$work/tarnwick" capture screen >/dev/null; e=$(date +%s%N)
    times+=($(( (e - s) / 1000 )))
  done
  med=$(printf "%s\n" "${times[@]}" | sort -n | awk "{a[NR]=\$1} END {print a[int((NR+1)/2)]/1000}")
  echo "tarnwick capture screen delivered to the running program: median $med ms over $runs processes"
  [ "$short" = 1 ] && exit 0
  hm=$(sed -n "s/.*median \([0-9.]*\) ms.*/\1/p" <<<"$hot")
  awk -v h="$hm" -v f="$floor" "BEGIN {printf \"hotkey / (1.2 x floor + 2 ms): %.2f (target <= 1)\n\", h / (1.2 * f + 2)}"
'
