#!/bin/bash
# Upload of a 50 MB file to a local sink: Tarnwick's upload path against
# `curl -F` to the same sink in the same run, and Tarnwick's peak memory.
# Then a small upload answered by a 15 MB page (just under the client's
# reply limit): the peak memory that page costs.
#   run.sh <folder with tw_bench_upload_sink and tw_bench_upload_client> [rounds]
# Targets: throughput at least 0.9 of curl's; peak RSS under 20 MB above idle;
# a reply page costs under 3.5 times its size at the peak (its bytes and
# their UTF-16 text).
set -euo pipefail

bin=${1:?usage: run.sh <bench binary folder> [rounds]}
rounds=${2:-5}
work=$(mktemp -d)
sink_pid=
page_sink_pid=
cleanup() {
    [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null
    [ -n "$page_sink_pid" ] && kill "$page_sink_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

file="$work/50MB.jpg"
{ printf '\xff\xd8\xff\xe0'; head -c $((50 * 1024 * 1024 - 4)) /dev/urandom; } > "$file"
size=$(stat -c %s "$file")

exec 3< <("$bin/tw_bench_upload_sink")
sink_pid=$!
read -r port <&3
host="127.0.0.1:$port"

ours=()
curls=()
peak_delta_kb=0
for ((i = 1; i <= rounds; i++)); do
    line=$("$bin/tw_bench_upload_client" "$host" "$file")
    s=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
    idle=$(sed -n 's/.*idle_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
    peak=$(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
    ours+=("$s")
    (( peak - idle > peak_delta_kb )) && peak_delta_kb=$((peak - idle))

    c=$(curl -s -o /dev/null -H 'Expect:' -w '%{time_total}' \
        -F "fileupload=@$file;type=image/jpeg" -F where=iframe -F type=blank -F aff= \
        -F MAX_FILE_SIZE=1548576 "http://$host/")
    curls+=("$c")
    printf 'round %d: tarnwick %.3f s, curl %.3f s\n' "$i" "$s" "$c"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
m_ours=$(median "${ours[@]}")
m_curl=$(median "${curls[@]}")
awk -v b="$size" -v o="$m_ours" -v c="$m_curl" -v d="$peak_delta_kb" 'BEGIN {
    printf "file: %.1f MB\n", b / 1048576
    printf "tarnwick: %.1f MB/s (median %.3f s)\n", b / 1048576 / o, o
    printf "curl -F:  %.1f MB/s (median %.3f s)\n", b / 1048576 / c, c
    printf "throughput ratio tarnwick/curl: %.2f (target >= 0.9)\n", c / o
    printf "peak RSS above idle: %.1f MB (target < 20 MB)\n", d / 1024
}'

page_bytes=$((15 * 1024 * 1024))
exec 4< <("$bin/tw_bench_upload_sink" "$page_bytes")
page_sink_pid=$!
read -r page_port <&4
small="$work/small.jpg"
printf '\xff\xd8\xff\xe0small' > "$small"
line=$("$bin/tw_bench_upload_client" "127.0.0.1:$page_port" "$small")
idle=$(sed -n 's/.*idle_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
peak=$(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
awk -v b="$page_bytes" -v d="$((peak - idle))" 'BEGIN {
    printf "reply page of %.1f MB: peak RSS above idle %.1f MB, %.2f times the page (target < 3.5)\n",
        b / 1048576, d / 1024, d * 1024 / b
}'
