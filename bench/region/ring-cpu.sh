#!/usr/bin/env bash
# CPU cost of Rect Capture tracking: the tracker with its ring (ring_bench)
# on an Xvfb of its own, with the mouse still and with the mouse moving
# (xdotool, whose own CPU is not counted). Reports percent of one core used
# by the program plus the X server, and the program's wake-ups per second
# (context switches of all its threads, from /proc). Three ways: driven by
# pointer motion (as the program runs where the server has XInput 2), the
# 10 ms tick it used before, and the original tick that re-shaped every time.
# Targets: 0 wake-ups per second with the mouse still, and less CPU than the
# tick while it moves.
#   bench/region/ring-cpu.sh [--short] [build-dir] [seconds-per-phase]
# --short (what ./test.sh runs): phases of 1 second.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
build=${1:-$here/../../build}
phase=${2:-$([ $short = 1 ] && echo 1 || echo 10)}
cmake --build "$build" --target ring_bench >/dev/null
bench=$build/bench/region/ring_bench

measure() { # measure MODE: runs ring_bench on this display, prints still and moving figures
  local mode=$1 xvfb=$2
  "$bench" $((2 * phase + 4)) $mode >/dev/null &
  local pid=$!
  xdotool mousemove 500 400
  sleep 2
  ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
  wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
  local hz; hz=$(getconf CLK_TCK)
  local p0 x0 p1 x1 p2 x2 w0 w1
  p0=$(ticks "$pid"); x0=$(ticks "$xvfb"); w0=$(wakes "$pid")
  sleep "$phase"
  p1=$(ticks "$pid"); x1=$(ticks "$xvfb"); w1=$(wakes "$pid")
  # Moving: one xdotool process walks the pointer in 20 ms steps.
  local steps=$((phase * 50)) chain=() i
  for ((i = 0; i < steps; i++)); do chain+=(mousemove $((300 + (i * 7) % 1200)) $((300 + (i * 3) % 500)) sleep 0.02); done
  xdotool "${chain[@]}" &
  local mover=$!
  sleep "$phase"
  p2=$(ticks "$pid"); x2=$(ticks "$xvfb")
  kill "$mover" 2>/dev/null || true
  wait "$pid" || { echo "ring_bench $mode failed" >&2; return 1; }
  awk -v m="${mode:-motion}" -v hz="$hz" -v s="$phase" -v p0="$p0" -v p1="$p1" -v p2="$p2" \
      -v x0="$x0" -v x1="$x1" -v x2="$x2" -v w0="$w0" -v w1="$w1" 'BEGIN {
    f = 100 / (hz * s);
    printf "%-13s still:  program %5.1f%%  X server %5.1f%%  total %5.1f%% of one core, %.1f wake-ups/s\n", m, (p1-p0)*f, (x1-x0)*f, (p1-p0+x1-x0)*f, (w1-w0)/s;
    printf "%-13s moving: program %5.1f%%  X server %5.1f%%  total %5.1f%% of one core\n", m, (p2-p1)*f, (x2-x1)*f, (p2-p1+x2-x1)*f;
  }'
}

if [ "${RING_CPU_INNER:-}" = 1 ]; then
  xvfb=$(pgrep -P "$PPID" -x Xvfb)
  measure "" "$xvfb"
  measure --tick "$xvfb"
  measure --naive "$xvfb"
  exit 0
fi
RING_CPU_INNER=1 exec "$here/../../tests/x11/with-xvfb" -- "$0" "$build" "$phase"
