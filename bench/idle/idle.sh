#!/usr/bin/env bash
# Idle cost of the resident program: after start-up, with Rect Capture off,
# it should use no CPU, wake up rarely and stay under 40 MB resident.
#   bench/idle/idle.sh [--short] [seconds]   (build first with ./test.sh or cmake)
# --short (what ./test.sh runs): 2 seconds, no targets.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/program-args.sh
programArgs 2 20 "$@"
secs=$n

exec tests/x11/with-xvfb --wm --tray --bus -- bash -c '
  set -euo pipefail
  secs='"$secs"' short='"$short"'
  dir=$(mktemp -d)
  pid=
  trap "kill \$pid 2>/dev/null; rm -rf $dir" EXIT
  cp '"$build"'/tarnwick '"$build"'/tarnwick-tray "$dir/"
  printf "[settings]\nstartwindows=0\nscreendir=%s/shots/\n" "$dir" > "$dir/config.ini"
  XDG_CONFIG_HOME=$dir XDG_RUNTIME_DIR=$dir "$dir/tarnwick" & pid=$!
  sleep 3   # splash gone, tray icon docked
  kill -0 $pid 2>/dev/null || { echo "the program did not start" >&2; exit 1; }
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
  [ "$short" = 1 ] || echo "targets: cpu 0%, no periodic wake-ups, resident < 40 MB"
  kill -0 $pid 2>/dev/null || { echo "the program ended while idle" >&2; exit 1; }
'
