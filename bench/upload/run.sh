#!/bin/bash
# Upload of a 50 MB file to a local sink, over plain HTTP and over TLS:
# Tarnwick's upload path against `curl -F` to the same sink in the same run,
# and Tarnwick's peak memory.
# Then a small upload answered by a 15 MB page (just under the client's
# reply limit): the peak memory that page costs.
#   run.sh [--short] [folder with tw_bench_upload_sink and tw_bench_upload_client] [rounds]
# The folder defaults to build/bench/upload. --short (what ./test.sh runs):
# a 2 MB file, one round each, a 1 MB reply page, no targets.
# Targets, for each: throughput at least 0.9 of curl's; peak RSS under 20 MB above idle;
# a reply page costs under 3.5 times its size at the peak (its bytes and
# their UTF-16 text).
set -euo pipefail

short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
bin=${1:-$(dirname "$0")/../../build/bench/upload}
for p in tw_bench_upload_sink tw_bench_upload_client; do
    [ -x "$bin/$p" ] || { echo "$bin/$p is missing: cmake --build build --target $p" >&2; exit 1; }
done
rounds=${2:-$([ $short = 1 ] && echo 1 || echo 5)}
file_mb=$([ $short = 1 ] && echo 2 || echo 50)
# Target texts are left out of the short run, which measures nothing.
target() { [ $short = 1 ] || printf ' (target %s)' "$1"; }
work=$(mktemp -d)
sink_pid=
tls_sink_pid=
page_sink_pid=
cleanup() {
    [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null
    [ -n "$tls_sink_pid" ] && kill "$tls_sink_pid" 2>/dev/null
    [ -n "$page_sink_pid" ] && kill "$page_sink_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

file="$work/${file_mb}MB.jpg"
{ printf '\xff\xd8\xff\xe0'; head -c $((file_mb * 1024 * 1024 - 4)) /dev/urandom; } > "$file"
size=$(stat -c %s "$file")

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# compare <label> <host for tarnwick> <URL for curl> [CA file]: rounds of
# both against one sink, then the medians and the peak memory.
compare() {
    local label=$1 host=$2 url=$3 ca=${4:-}
    local ours=() curls=() peak_delta_kb=0 line s idle peak c
    local curl_ca=()
    [ -n "$ca" ] && curl_ca=(--cacert "$ca")
    for ((i = 1; i <= rounds; i++)); do
        line=$("$bin/tw_bench_upload_client" "$host" "$file" ${ca:+"$ca"})
        s=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
        idle=$(sed -n 's/.*idle_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
        peak=$(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
        [ -n "$s" ] && [ -n "$idle" ] && [ -n "$peak" ] || { echo "$label: the client said: $line" >&2; return 1; }
        ours+=("$s")
        (( peak - idle > peak_delta_kb )) && peak_delta_kb=$((peak - idle))

        c=$(curl -sf -o /dev/null -H 'Expect:' -w '%{time_total}' "${curl_ca[@]}" \
            -F "fileupload=@$file;type=image/jpeg" -F where=iframe -F type=blank -F aff= \
            -F MAX_FILE_SIZE=1548576 "$url")
        curls+=("$c")
        printf '%s round %d: tarnwick %.3f s, curl %.3f s\n' "$label" "$i" "$s" "$c"
    done
    awk -v l="$label" -v b="$size" -v o="$(median "${ours[@]}")" -v c="$(median "${curls[@]}")" \
        -v d="$peak_delta_kb" -v tr="$(target '>= 0.9')" -v tm="$(target '< 20 MB')" 'BEGIN {
        printf "%s, file: %.1f MB\n", l, b / 1048576
        printf "%s tarnwick: %.1f MB/s (median %.3f s)\n", l, b / 1048576 / o, o
        printf "%s curl -F:  %.1f MB/s (median %.3f s)\n", l, b / 1048576 / c, c
        printf "%s throughput ratio tarnwick/curl: %.2f%s\n", l, c / o, tr
        printf "%s peak RSS above idle: %.1f MB%s\n", l, d / 1024, tm
    }'
}

exec 3< <("$bin/tw_bench_upload_sink")
sink_pid=$!
read -r port <&3
compare "http" "127.0.0.1:$port" "http://127.0.0.1:$port/"

# The same over TLS, with a certificate made for this run and trusted
# through the CA file only.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
exec 5< <("$bin/tw_bench_upload_sink" 0 "$work/cert.pem" "$work/key.pem")
tls_sink_pid=$!
read -r tls_port <&5
compare "https" "https://127.0.0.1:$tls_port" "https://127.0.0.1:$tls_port/" "$work/cert.pem"

page_bytes=$(($([ $short = 1 ] && echo 1 || echo 15) * 1024 * 1024))
exec 4< <("$bin/tw_bench_upload_sink" "$page_bytes")
page_sink_pid=$!
read -r page_port <&4
small="$work/small.jpg"
printf '\xff\xd8\xff\xe0small' > "$small"
line=$("$bin/tw_bench_upload_client" "127.0.0.1:$page_port" "$small")
idle=$(sed -n 's/.*idle_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
peak=$(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
[ -n "$idle" ] && [ -n "$peak" ] || { echo "reply page: the client said: $line" >&2; exit 1; }
awk -v b="$page_bytes" -v d="$((peak - idle))" -v t="$(target '< 3.5')" 'BEGIN {
    printf "reply page of %.1f MB: peak RSS above idle %.1f MB, %.2f times the page%s\n",
        b / 1048576, d / 1024, d * 1024 / b, t
}'
