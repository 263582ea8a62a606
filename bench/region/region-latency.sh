#!/usr/bin/env bash
# Region hotkey to the picker on screen, for the running tray program on a
# 1920x1080 virtual display with a picture on it: an XTest press of the
# Region hotkey (F9 here) until the picker's window is mapped and until its
# picture shows, median of PRESSES.
#   bench/region/region-latency.sh [--short] [BUILD_DIR] [PRESSES]
# Target: painted within 150 ms. --short (what ./test.sh runs): 3 presses,
# no target.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
build=$(cd "${1:-$root/build}" && pwd)
presses=${2:-$([ $short = 1 ] && echo 3 || echo 30)}
cmake --build "$build" --target region_latency tarnwick tarnwick-tray >/dev/null

exec "$root/tests/x11/with-xvfb" --size 1920x1080 --wm --tray --bus -- bash -c '
  set -euo pipefail
  build='"$build"' presses='"$presses"' short='"$short"'
  work=$(mktemp -d)
  pid=
  trap "kill \$pid 2>/dev/null; wait 2>/dev/null; rm -rf $work" EXIT
  convert -size 1920x1080 gradient:red-blue "$work/picture.png"
  display -window root "$work/picture.png" >/dev/null 2>&1 || true
  cp "$build/tarnwick" "$build/tarnwick-tray" "$work/"
  mkdir -p "$work/shots"
  # regionkey 84: F9 in the hotkey list.
  printf "[settings]\nstartwindows=0\nregionkey=84\nscreendir=%s/shots/\n" "$work" > "$work/config.ini"
  XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work "$work/tarnwick" & pid=$!
  sleep 3
  kill -0 $pid 2>/dev/null || { echo "the program did not start" >&2; exit 1; }
  out=$("$build/bench/region/region_latency" 0xffc6 "$presses")
  echo "$out"
  [ "$short" = 1 ] && exit 0
  med=$(sed -n "s/.*picker painted: median \([0-9.]*\) ms.*/\1/p" <<<"$out")
  awk -v m="$med" "BEGIN {printf \"painted / 150 ms: %.2f (target <= 1)\n\", m / 150}"
'
