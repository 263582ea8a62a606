#!/usr/bin/env bash
# How much slow uploaders delay a normal upload to the receiver stack
# (tools/receiver/serve.sh, plain HTTP on 127.0.0.1): the median time of a
# 2 MB upload by curl alone, then again while N clients (default 50) each
# announce a 10 MB body and send 10 bytes of it every second.
#   bench/receiver/slow-uploaders.sh [--short] [slow clients] [rounds]
# Target: the delay (loaded median minus idle median) is under 1 second.
# --short (what ./test.sh runs): 3 slow clients, one round, no target.
set -euo pipefail
cd "$(dirname "$0")/../.."
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
slow=${1:-$([ $short = 1 ] && echo 3 || echo 50)}
rounds=${2:-$([ $short = 1 ] && echo 1 || echo 5)}
work=$(mktemp -d)
serve_pid=
trickle_pid=
cleanup() {
    [ -n "$trickle_pid" ] && kill "$trickle_pid" 2>/dev/null
    [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null && wait "$serve_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
TARNWICK_RECEIVER_TLS=off tools/receiver/serve.sh "$work/store" "$port" >"$work/serve.log" 2>&1 &
serve_pid=$!
for _ in $(seq 100); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/")" = 404 ] && break
    sleep 0.1
done
{ printf '\xff\xd8\xff\xe0'; head -c $((2 * 1024 * 1024 - 4)) /dev/urandom; } >"$work/shot.jpg"

# Seconds one upload takes; fails the run when it does not succeed in 120 s.
upload_time() {
    curl -sf --max-time 120 -o /dev/null -w '%{time_total}\n' -F "fileupload=@$work/shot.jpg" "http://127.0.0.1:$port/" ||
        { echo "an upload failed" >&2; return 1; }
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
measure() {
    local t=() s
    for ((i = 0; i < rounds; i++)); do
        s=$(upload_time) || return 1
        t+=("$s")
    done
    median "${t[@]}"
}

idle=$(measure)

python3 - "$port" "$slow" >"$work/trickle.log" 2>&1 <<'EOF' &
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
head = (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        b"Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 10485760\r\n\r\n"
        b'--b\r\nContent-Disposition: form-data; name="fileupload"; filename="s.jpg"\r\n\r\n')
socks = []
for _ in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(head)
    socks.append(s)
while True:
    for s in socks:
        s.send(b"\xff\xd8\xff\xe0abcdef")
    time.sleep(1)
EOF
trickle_pid=$!
sleep 3  # every slow client is connected and sending

loaded=$(measure)
kill -0 "$trickle_pid" 2>/dev/null || { echo "the slow clients were cut off:" >&2; cat "$work/trickle.log" >&2; exit 1; }
delay=$(awk -v a="$loaded" -v b="$idle" 'BEGIN {printf "%.3f", a - b}')
echo "upload of 2 MB, median of $rounds: alone ${idle} s, with $slow slow uploaders ${loaded} s"
[ $short = 1 ] && { echo "delay: ${delay} s"; exit 0; }
echo "delay: ${delay} s (target: under 1 s)"
awk -v d="$delay" 'BEGIN {exit !(d < 1)}'
