#!/usr/bin/env bash
# Screen capture to a file on headless sway, whole processes, same run:
# tarnwick capture screen --jpeg (one-shot, and delivered to a running
# program; in-process screencopy, and the one-shot through grim) against grim
# to PNG and to PPM, and grim's PPM into a pipe (the floor under tarnwick's
# grim path). Medians of N runs.
#   bench/wayland/compare.sh [--short] [build dir] [N] [WxH]
# --short (what ./test.sh runs): 2 runs on a 640x480 screen.
set -euo pipefail
if [ "${1:-}" = "--inside" ]; then
  n=$2
  work=$(mktemp -d)
  cp "$TW_STAGE/tarnwick" "$TW_STAGE/tarnwick-tray" "$work/"
  printf '[settings]\nscreendir=%s/shots/\n' "$work" >"$work/config.ini"
  median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
  measure() { # label command...
    local label=$1; shift
    "$@" >/dev/null 2>&1 || { echo "failed: $label" >&2; exit 1; }  # warm-up
    for _ in $(seq 1 "$n"); do
      local t0 t1
      t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
      echo $(((t1 - t0) / 1000))
    done | median | awk -v l="$label" '{printf "%-44s %8.1f ms\n", l, $1/1000}'
  }
  cd "$work"
  # A photo-like background, so that PNG has real work (sway's own is one
  # flat colour) and the JPEG is of a realistic size.
  size=$(swaymsg -t get_outputs | tr -d ' \n' | grep -o '"current_mode":{"width":[0-9]*,"height":[0-9]*' |
    sed 's/.*"width":\([0-9]*\),"height":\([0-9]*\)/\1x\2/')
  convert -size "$size" -seed 7 plasma:fractal -blur 0x1 bg.png
  swaymsg output '*' bg "$work/bg.png" fill >/dev/null
  sleep 2
  echo "screen $size, medians of $n runs"
  measure "/bin/true" /bin/true
  measure "grim -t ppm - > /dev/null (pipe)" sh -c 'grim -t ppm - >/dev/null'
  measure "grim -t ppm file" grim -t ppm g.ppm
  measure "grim -t png file" grim -t png g.png
  measure "tarnwick capture screen --bmp --output (one-shot)" ./tarnwick capture screen --bmp --output t.bmp
  measure "tarnwick capture screen --jpeg --output (one-shot)" ./tarnwick capture screen --jpeg --output t.jpg
  measure "the same through grim (TARNWICK_SCREENSHOT=grim)" env TARNWICK_SCREENSHOT=grim ./tarnwick capture screen --jpeg --output t.jpg
  ./tarnwick >/dev/null 2>&1 &
  tray=$!
  owned=0
  for _ in $(seq 1 200); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner "org.tarnwick.Tarnwick.wl_${WAYLAND_DISPLAY//[^a-zA-Z0-9]/_}" 2>/dev/null | grep -q true && { owned=1; break; }
    sleep 0.05
  done
  [ $owned = 1 ] || { echo "the running program did not start" >&2; exit 1; }
  sleep 1
  measure "tarnwick capture screen --jpeg (running program)" ./tarnwick capture screen --jpeg
  # The same request from gdbus: the running program's share without the
  # launcher's and tarnwick-tray's start-up as a bus client.
  measure "gdbus call ... Capture screen jpeg 0 (running program)" gdbus call --session \
    --dest "org.tarnwick.Tarnwick.wl_${WAYLAND_DISPLAY//[^a-zA-Z0-9]/_}" --object-path /org/tarnwick/Tarnwick \
    --method org.tarnwick.Tarnwick1.Capture screen jpeg 0
  kill $tray
  wait $tray 2>/dev/null || true
  # Times of a command that failed mean nothing.
  status=0
  [ -s t.bmp ] || { echo "tarnwick capture screen --bmp --output wrote no file" >&2; status=1; }
  [ -s t.jpg ] || { echo "tarnwick capture screen --jpeg --output wrote no file" >&2; status=1; }
  ls shots 2>/dev/null | grep -q . || { echo "the running program wrote no file" >&2; status=1; }
  ls -l g.png g.ppm t.jpg 2>/dev/null | awk '{print "  " $9 ": " $5 " bytes"}' || true
  rm -rf "$work"
  exit $status
fi
here=$(cd "$(dirname "$0")" && pwd)
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
build=${1:-$here/../../build}
n=${2:-$([ $short = 1 ] && echo 2 || echo 20)}
size=${3:-$([ $short = 1 ] && echo 640x480 || echo 1920x1080)}
exec "$here/../../tests/wayland/with-sway" --size "$size" --stage "$build/tarnwick" --stage "$build/tarnwick-tray" \
  -- "$here/compare.sh" --inside "$n"
