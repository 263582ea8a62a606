#!/usr/bin/env bash
# Times screen captures to a JPEG file against the floor process
# (oneshot_floor: the least a process can do for the same file) in the same
# run, medians, and prints ratios:
#   on Xvfb, 1920x1080 (and 3840x2160): the floor; the one-shot
#   `tarnwick capture screen --jpeg --output F`; the Print key of the running
#   program up to its file's close (press_to_file: XTEST key, inotify);
#   `tarnwick capture screen --jpeg` delivered to the running program; and
#   scrot, maim (flameshot and ksnip in the full run) for comparison;
#   on headless sway: `grim -t ppm FILE`, the one-shot and the delivered command.
# The floor runs in turn with each of Tarnwick's (grim with the one-shot on
# sway), every run after a pause, as a user's captures start from a quiet
# machine (time_once).
#   bench/oneshot/compare.sh [--short] [BUILD_DIR] [RUNS]
# --short (what ./test.sh runs): one small screen, 2 runs, no flameshot or
# ksnip (installed only for the full comparison).
# Targets: one-shot <= 1.1x floor, Print <= 0.9x floor, delivered <= 1.3x
# floor; on sway the one-shot and the delivered command <= 0.8x grim.
set -euo pipefail
export TW_BENCH_SHORT=${TW_BENCH_SHORT:-0}
if [ "${1:-}" = --short ]; then TW_BENCH_SHORT=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# Microseconds of one whole process of a command, started and waited for by
# bash itself: no process is started to read the clock, so fast commands
# are not flattered toward 1x. Each run starts after a pause that is not
# counted, as a user's captures are apart: 20 ms, so that what the run
# before left running (the tray program writing its history) is done; on
# sway (frame_jitter set) 0-16 ms at random, as a compositor copies the
# screen at its next frame, and commands run back to back would otherwise
# lock to its 60 Hz frame clock, each by its own length.
pause() {
  if [ -n "${frame_jitter:-}" ]; then sleep "0.0$(printf '%02d' $((RANDOM % 17)))"; else sleep 0.02; fi
}
time_once() {
  local start end
  pause
  start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>&1 || true
  end=${EPOCHREALTIME/./}
  echo $((10#$end - 10#$start))
}
# Median milliseconds of $runs runs of a command.
median() {
  local times=()
  for ((i = 0; i < runs; i++)); do times+=("$(time_once "$@")"); done
  printf '%s\n' "${times[@]}" | median_of
}
# Two commands run in turn, $runs times each, so that a drift of the
# machine's speed meets both alike: "alternate A... -- B..." sets median_a
# and median_b.
alternate() {
  local a=() ta=() tb=()
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  for ((i = 0; i < runs; i++)); do
    ta+=("$(time_once "${a[@]}")")
    tb+=("$(time_once "$@")")
  done
  median_a=$(printf '%s\n' "${ta[@]}" | median_of)
  median_b=$(printf '%s\n' "${tb[@]}" | median_of)
}
median_of() { # microseconds on stdin -> median milliseconds
  sort -n | awk '{ a[NR] = $1 } END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else printf "%.2f", a / b }'; }
# row LABEL MS [FLOOR_MS]: against the floor timed in turn with it, where
# there is one, else against the base row.
row() { printf '%-48s %8s %10s %8s\n' "$1" "$2" "$(ratio "$2" "${3:-$base}")" "${3:-}"; }

if [ "${TW_ONESHOT_INNER:-}" = x11 ]; then
  build=$1 runs=$2 size=$3
  work=$(mktemp -d)
  tray=
  trap '[ -z "$tray" ] || kill $tray 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
  display -window root "$4" >/dev/null 2>&1 || true  # returns 1 even when the root is painted
  # A copy of the launcher with its own (empty) options folder, so the
  # build's config.ini and screenshots are left alone.
  cp "$build/tarnwick" "$build/tarnwick-tray" "$work/"
  floor=$build/bench/oneshot/oneshot_floor
  mkdir -p "$work/flameshot"
  "$work/tarnwick" capture screen --jpeg --output "$work/warm.jpg" >/dev/null  # warm the caches
  "$floor" "$work/warm.jpg"
  alternate "$floor" "$work/f.jpg" -- "$work/tarnwick" capture screen --jpeg --output "$work/t.jpg"
  base=$median_a tw=$median_b
  # Then, with the tray program running: its Print key, and the command
  # delivered to it over D-Bus (it writes the JPEG; the command waits for the path).
  mkdir -p "$work/shots"
  printf '[settings]\nstartwindows=0\nscreendir=%s/shots/\n[general]\nfiletype=1\ncompression=8\n' "$work" >"$work/config.ini"
  XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work "$work/tarnwick" &
  tray=$!
  name=org.tarnwick.Tarnwick.x11_$(tr -c 'A-Za-z0-9\n' _ <<<"${DISPLAY#:}")
  gdbus wait --session --timeout 20 "$name" || { echo "the running program did not start" >&2; exit 1; }
  sleep 1  # the splash and the key grabs
  # Each press and each delivered command in turn with a floor process: the
  # machine's speed drifts over a run (the kernel writing back earlier files).
  "$build/bench/oneshot/press_to_file" "$work/shots" 1 >/dev/null  # the first capture's set-up
  local_floor=() local_press=()
  for ((i = 0; i < runs; i++)); do
    local_floor+=("$(time_once "$floor" "$work/f.jpg")")
    pause
    local_press+=("$("$build/bench/oneshot/press_to_file" "$work/shots" 1 | awk '{ printf "%d", $1 * 1000 }')")
  done
  press=$(printf '%s\n' "${local_press[@]}" | median_of)
  pressFloor=$(printf '%s\n' "${local_floor[@]}" | median_of)
  XDG_RUNTIME_DIR=$work alternate "$floor" "$work/f.jpg" -- "$work/tarnwick" capture screen --jpeg
  delivered=$median_b deliveredFloor=$median_a
  kill $tray
  wait $tray 2>/dev/null || true
  tray=
  # The other tools last: flameshot leaves its daemon running.
  scrot=$(median scrot -o -q 80 "$work/s.jpg")
  maim=$(median maim -f jpg -m 8 "$work/m.jpg")
  flameshot=- ksnip=-
  if [ "$TW_BENCH_SHORT" != 1 ]; then
    flameshot=$(median flameshot full -p "$work/flameshot")
    ksnip=$(median ksnip -f -s -p "$work/k.png")
  fi
  echo "== X11 $size, median of $runs, milliseconds"
  printf '%-48s %8s %10s %8s\n' command ms "x floor" "floor ms"
  row "oneshot_floor F (floor)" "$base"
  row "tarnwick capture screen --jpeg --output F" "$tw" "$base"
  row "Print key to closed file (running program)" "$press" "$pressFloor"
  row "tarnwick capture screen --jpeg (running program)" "$delivered" "$deliveredFloor"
  row "scrot -q 80" "$scrot"
  row "maim -f jpg -m 8" "$maim"
  row "flameshot full -p DIR" "$flameshot"
  row "ksnip -f -s -p FILE" "$ksnip"
  [ "$TW_BENCH_SHORT" = 1 ] || echo "targets: one-shot <= 1.1, Print <= 0.9, running program <= 1.3"
  # Times of a command that failed mean nothing: Tarnwick's own fail the run,
  # the peers' are only noted.
  status=0
  [ -s "$work/f.jpg" ] || { echo "the floor process wrote no file" >&2; status=1; }
  [ -s "$work/t.jpg" ] || { echo "tarnwick capture screen --jpeg --output wrote no file" >&2; status=1; }
  ls "$work/shots" | grep -q . || { echo "the running program wrote no file" >&2; status=1; }
  for f in "$work"/s.jpg "$work"/m.jpg; do
    [ -s "$f" ] || echo "warning: $(basename "$f") was not written" >&2
  done
  if [ "$TW_BENCH_SHORT" != 1 ]; then
    [ -s "$work/k.png" ] || echo "warning: k.png was not written" >&2
    ls "$work/flameshot" | grep -q . || echo "warning: flameshot wrote no file" >&2
  fi
  exit $status
fi

if [ "${1:-}" = --sway-inside ]; then
  runs=$2
  frame_jitter=1
  work=$(mktemp -d)
  tray=
  trap '[ -z "$tray" ] || kill $tray 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
  cp "$TW_STAGE/tarnwick" "$TW_STAGE/tarnwick-tray" "$work/"
  printf '[settings]\nstartwindows=0\nscreendir=%s/shots/\n' "$work" >"$work/config.ini"
  cd "$work"
  # A photo-like background, so that the JPEG is of a realistic size.
  size=$(swaymsg -t get_outputs | tr -d ' \n' | grep -o '"current_mode":{"width":[0-9]*,"height":[0-9]*' |
    sed 's/.*"width":\([0-9]*\),"height":\([0-9]*\)/\1x\2/')
  convert -size "$size" -seed 7 plasma:fractal -blur 0x1 bg.png
  swaymsg output '*' bg "$work/bg.png" fill >/dev/null
  sleep 1
  grim -t ppm g.ppm
  ./tarnwick capture screen --jpeg --output t.jpg >/dev/null  # warm the caches
  alternate grim -t ppm g.ppm -- ./tarnwick capture screen --jpeg --output t.jpg
  base=$median_a tw=$median_b
  ./tarnwick >/dev/null 2>&1 &
  tray=$!
  name=org.tarnwick.Tarnwick.wl_${WAYLAND_DISPLAY//[^a-zA-Z0-9]/_}
  gdbus wait --session --timeout 20 "$name" || { echo "the running program did not start" >&2; exit 1; }
  sleep 1
  delivered=$(median ./tarnwick capture screen --jpeg)
  echo "== headless sway $size, median of $runs, milliseconds"
  printf '%-48s %8s %10s\n' command ms "x grim"
  row "grim -t ppm FILE" "$base"
  row "tarnwick capture screen --jpeg --output F" "$tw"
  row "tarnwick capture screen --jpeg (running program)" "$delivered"
  [ "$TW_BENCH_SHORT" = 1 ] || echo "targets: both <= 0.8"
  status=0
  [ -s t.jpg ] || { echo "tarnwick capture screen --jpeg --output wrote no file" >&2; status=1; }
  ls shots 2>/dev/null | grep -q . || { echo "the running program wrote no file" >&2; status=1; }
  exit $status
fi

build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-$([ "$TW_BENCH_SHORT" = 1 ] && echo 2 || echo 20)}
cmake --build "$build" --target oneshot_floor press_to_file >/dev/null
need=()
if [ "$TW_BENCH_SHORT" != 1 ]; then
  command -v flameshot >/dev/null || need+=(flameshot)
  command -v ksnip >/dev/null || need+=(ksnip)
fi
command -v dbus-run-session >/dev/null || need+=(dbus)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

sizes=(1920x1080 3840x2160)
[ "$TW_BENCH_SHORT" = 1 ] && sizes=(640x480)
for size in "${sizes[@]}"; do
  pic=$("$here/../picture.sh" "$size")
  TW_ONESHOT_INNER=x11 "$root/tests/x11/with-xvfb" --size "$size" --tray --bus -- "$0" "$build" "$runs" "$size" "$pic"
done
"$root/tests/wayland/with-sway" --size "${sizes[0]}" --stage "$build/tarnwick" --stage "$build/tarnwick-tray" \
  -- "$here/compare.sh" --sway-inside "$runs"
