#!/usr/bin/env bash
# Times a one-shot `tarnwick capture screen --jpeg` as a whole process
# against scrot, maim, flameshot and ksnip on the same Xvfb showing the same
# picture, at 1920x1080 and 3840x2160, and prints medians and ratios.
#   bench/oneshot/compare.sh [--short] [BUILD_DIR] [RUNS]
# --short (what ./test.sh runs): one small screen, 2 runs, and neither
# flameshot nor ksnip (installed only for the full comparison).
# BUILD_DIR must hold the tarnwick launcher (default: build). Installs
# flameshot and ksnip (Debian packages) on first use: they are benchmark
# peers, not dependencies of the program. flameshot and ksnip run on a
# private session bus (with-xvfb --bus), as they need one; the tray program
# is started last, to time the same command delivered to it.
set -euo pipefail
export TW_BENCH_SHORT=${TW_BENCH_SHORT:-0}
if [ "${1:-}" = --short ]; then TW_BENCH_SHORT=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-$([ "$TW_BENCH_SHORT" = 1 ] && echo 2 || echo 20)}

if [ "${TW_ONESHOT_INNER:-}" = 1 ]; then
  size=$3
  work=$(mktemp -d)
  tray=
  trap 'kill $tray 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
  display -window root "$4" >/dev/null 2>&1 || true  # returns 1 even when the root is painted
  # A copy of the launcher with its own (empty) options folder, so the
  # build's config.ini and screenshots are left alone.
  cp "$build/tarnwick" "$build/tarnwick-tray" "$work/"
  # Median milliseconds of $runs whole processes of a command, started and
  # waited for by bash itself. Times come from bash's clock: no process is
  # started to read it, so fast commands are not flattered toward 1x.
  median() {
    local times=() start end
    for ((i = 0; i < runs; i++)); do
      start=${EPOCHREALTIME/./}
      "$@" >/dev/null 2>&1 || true
      end=${EPOCHREALTIME/./}
      times+=($((10#$end - 10#$start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
      m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'
  }
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-") print "-"; else printf "%.2f", a / b }'; }
  mkdir -p "$work/flameshot"
  "$work/tarnwick" capture screen --jpeg --output "$work/warm.jpg" >/dev/null  # warm the caches
  tw=$(median "$work/tarnwick" capture screen --jpeg --output "$work/t.jpg")
  tw_named=$(median "$work/tarnwick" capture screen --jpeg)
  scrot=$(median scrot -o -q 80 "$work/s.jpg")
  maim=$(median maim -f jpg -m 8 "$work/m.jpg")
  flameshot=- ksnip=-
  if [ "$TW_BENCH_SHORT" != 1 ]; then
    flameshot=$(median flameshot full -p "$work/flameshot")
    ksnip=$(median ksnip -f -s -p "$work/k.png")
  fi
  # Last, with the tray program running: the same command goes to it over
  # D-Bus (it writes the JPEG; the command waits for the path).
  mkdir -p "$work/shots"
  printf '[settings]\nstartwindows=0\nscreendir=%s/shots/\n[general]\nfiletype=1\ncompression=8\n' "$work" >"$work/config.ini"
  XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work "$work/tarnwick" &
  tray=$!
  name=org.tarnwick.Tarnwick.x11_$(tr -c 'A-Za-z0-9\n' _ <<<"${DISPLAY#:}")
  gdbus wait --session --timeout 20 "$name" || { echo "the running program did not start" >&2; exit 1; }
  delivered=$(XDG_RUNTIME_DIR=$work median "$work/tarnwick" capture screen --jpeg)
  echo "== $size, median of $runs whole processes, milliseconds"
  printf '%-44s %8s %10s\n' command ms "x scrot"
  row() { printf '%-44s %8s %10s\n' "$1" "$2" "$(ratio "$2" "$scrot")"; }
  row "tarnwick capture screen --jpeg --output F" "$tw"
  row "tarnwick capture screen --jpeg (named)" "$tw_named"
  row "tarnwick capture screen --jpeg (delivered)" "$delivered"
  row "scrot -q 80" "$scrot"
  row "maim -f jpg -m 8" "$maim"
  row "flameshot full -p DIR" "$flameshot"
  row "ksnip -f -s -p FILE" "$ksnip"
  # Times of a command that failed mean nothing: Tarnwick's own fail the run,
  # the peers' are only noted.
  status=0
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
  TW_ONESHOT_INNER=1 "$root/tests/x11/with-xvfb" --size "$size" --tray --bus -- "$0" "$build" "$runs" "$size" "$pic"
done
