#!/usr/bin/env bash
# Soak of the resident program: N Print Screen captures (default 500) on a
# virtual display with uploading on to the local receiver. Each capture must
# be written, and its link must reach the clipboard and serve that very file
# (so links arrive in capture order). Reports files, links, resident memory
# and open descriptors at the start and the end, and the program's CPU time.
#   bench/soak/soak.sh [--short] [count]   (build first: cmake --build build)
# Targets: every capture written and linked in order, memory growth < 5 MB,
# no descriptor growth. A capture not written or linked fails the run.
# --short (what ./test.sh runs): 5 captures, no targets.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/program-args.sh
programArgs 5 500 "$@"
count=$n
receiver=$(pwd)/tools/receiver/serve.sh

exec tests/x11/with-xvfb --wm --tray --bus -- bash -c '
  set -euo pipefail
  count='"$count"' short='"$short"'
  dir=$(mktemp -d)
  pid= rpid=
  trap "kill \$pid \$rpid 2>/dev/null; wait 2>/dev/null; rm -rf $dir" EXIT
  port=$(python3 -c "import socket; s=socket.socket(); s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])")
  TARNWICK_RECEIVER_TLS=off '"$receiver"' "$dir/received" "$port" >/dev/null 2>&1 & rpid=$!
  for _ in $(seq 1 100); do
    [ "$(curl -s -o /dev/null -w "%{http_code}" "http://127.0.0.1:$port/")" != 000 ] && break
    sleep 0.1
  done
  cp '"$build"'/tarnwick '"$build"'/tarnwick-tray "$dir/"
  printf "[settings]\nstartwindows=0\nserver=1\ncopylink=1\nshowwindow=0\nscreendir=%s/shots/\n[general]\nfiletype=1\nuploadscreen=1\n[upload]\nserver1=127.0.0.1:%s\n" "$dir" "$port" > "$dir/config.ini"
  XDG_CONFIG_HOME=$dir XDG_RUNTIME_DIR=$dir "$dir/tarnwick" & pid=$!
  sleep 3   # splash gone, tray icon docked
  kill -0 $pid 2>/dev/null || { echo "the program did not start" >&2; exit 1; }

  rss() { awk "/VmRSS/ {print \$2}" /proc/$pid/status; }
  fds() { ls /proc/$pid/fd | wc -l; }
  cpu() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  clip() { xclip -o -selection clipboard 2>/dev/null || true; }
  files() { ls "$dir/shots" 2>/dev/null | wc -l; }

  # One capture and upload first, so that one-time set-up (the capture
  # buffer, the upload thread) is not counted as growth.
  capture() { # $1: captures expected afterwards; prints the capture ok/fail
    local before=$(clip)
    xdotool key Print
    for _ in $(seq 1 400); do [ "$(files)" -ge "$1" ] && break; sleep 0.01; done
    [ "$(files)" -ge "$1" ] || { echo "capture $1 not written"; return 1; }
    local link=""
    for _ in $(seq 1 1000); do
      link=$(clip); [ -n "$link" ] && [ "$link" != "$before" ] && break; sleep 0.01
    done
    [ -n "$link" ] && [ "$link" != "$before" ] || { echo "capture $1: no new link"; return 1; }
    local shot="$dir/shots/$(ls "$dir/shots" | sort | tail -n 1)"
    [ "$(curl -s "$link" | sha1sum)" = "$(sha1sum < "$shot")" ] || { echo "capture $1: link does not serve it"; return 1; }
  }
  capture 1
  rss0=$(rss); fds0=$(fds); cpu0=$(cpu)
  linked=1 failed=0
  start=$(date +%s.%N)
  for i in $(seq 2 "$count"); do
    if capture "$i"; then linked=$((linked + 1)); else failed=$((failed + 1)); fi
  done
  secs=$(awk -v a=$start -v b=$(date +%s.%N) "BEGIN {printf \"%.1f\", b-a}")
  rss1=$(rss); fds1=$(fds); cpu1=$(cpu)
  echo "captures: $count pressed, $(files) files written, $(ls "$dir/received" | wc -l) received by the host"
  echo "links: $linked delivered in capture order, $failed missing or wrong (${secs} s)"
  echo "resident: $((rss0)) kB after the first capture, $((rss1)) kB at the end, growth $(( (rss1 - rss0) )) kB"
  echo "descriptors: $fds0 at the start, $fds1 at the end"
  awk -v t=$((cpu1 - cpu0)) -v hz=$(getconf CLK_TCK) -v n=$((count - 1)) -v s=$secs \
    "BEGIN {if (n > 0 && s > 0) printf \"cpu: %.2f s of the program for the last %d captures, %.1f ms each, %.0f%% of one core\n\", t/hz, n, t/hz/n*1000, t/hz/s*100}"
  [ "$short" = 1 ] || echo "targets: every capture written and linked in order, growth < 5 MB, no descriptor growth"
  [ "$failed" = 0 ] && [ "$(files)" -ge "$count" ]
'
