#!/usr/bin/env bash
# Idle cost of the resident program: after start-up, with Rect Capture off,
# it should use no CPU, wake up rarely and stay under 40 MB resident.
#   bench/idle/idle.sh [seconds]     (builds first with ./test.sh or cmake)
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-20}
exe=$(pwd)/build/tarnwick
[ -x "$exe" ] || { echo "build first: cmake --build build --target tarnwick" >&2; exit 1; }

exec tests/x11/with-xvfb --wm --tray -- bash -c '
  set -euo pipefail
  secs='"$secs"'
  dir=$(mktemp -d)
  trap "kill \$pid 2>/dev/null; rm -rf $dir" EXIT
  cp '"$exe"' "$dir/tarnwick"
  printf "[settings]\nstartwindows=0\nscreendir=%s/shots/\n" "$dir" > "$dir/config.ini"
  XDG_CONFIG_HOME=$dir XDG_RUNTIME_DIR=$dir "$dir/tarnwick" & pid=$!
  sleep 3   # splash gone, tray icon docked
  hz=$(getconf CLK_TCK)
  read_cpu() { awk "{print \$14+\$15}" /proc/$pid/stat; }
  read_ctx() { awk "/ctxt_switches/ {s+=\$2} END {print s}" /proc/$pid/status; }
  c0=$(read_cpu); x0=$(read_ctx)
  sleep "$secs"
  c1=$(read_cpu); x1=$(read_ctx)
  rss=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
  cpu=$(awk -v a=$c0 -v b=$c1 -v hz=$hz -v s=$secs "BEGIN {printf \"%.3f\", (b-a)/hz/s*100}")
  wake=$(awk -v a=$x0 -v b=$x1 -v s=$secs "BEGIN {printf \"%.2f\", (b-a)/s}")
  echo "idle over ${secs}s: cpu ${cpu}% of one core, ${wake} context switches/s, resident $((rss/1024)) MB (${rss} kB)"
  echo "targets: cpu 0%, no periodic wake-ups, resident < 40 MB"
'
