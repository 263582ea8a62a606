#!/bin/bash
# Uploads of a 1 MB and a 20 MB file to one S3 bucket on a throwaway Ceph
# gateway (tests/s3/with-ceph), alternating: Tarnwick's upload queue through
# an .s3.ini destination (tw_bench_s3_client: hashing, signing, the PUT)
# against curl --aws-sigv4 with the payload hash it needs (sha256sum's time
# plus curl's time_total, as Tarnwick hashes within its own). Process
# start-up counts for neither. Prints the medians; each object is read back
# and compared with the file.
#   compare.sh [--short] [BUILD_DIR] [rounds]
# --short (what ./test.sh runs): one round each, no targets.
# Target: Tarnwick's throughput at least 0.9 of curl's for each size.
set -euo pipefail

short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-$([ $short = 1 ] && echo 1 || echo 7)}
client=$build/bench/s3/tw_bench_s3_client
[ -x "$client" ] || { echo "$client is missing: cmake --build build --target tw_bench_s3_client" >&2; exit 1; }

if [ -z "${TW_S3_ENDPOINT:-}" ]; then
    exec "$here/../../tests/s3/with-ceph" --bucket bench -- "$0" $([ $short = 1 ] && echo --short) "$build" "$rounds"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/bench.s3.ini" <<INI
[s3]
endpoint = $TW_S3_ENDPOINT
region = us-east-1
bucket = bench
addressing = path
access_key_id = $TW_S3_ACCESS_KEY
secret_access_key = $TW_S3_SECRET_KEY
key = tw/{random}.{ext}
INI

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now() { date +%s.%N; }
# Arithmetic on decimals: calc EXPR (awk, with its variables named a and b).
calc() { awk -v a="$2" -v b="${3:-0}" "BEGIN { print $1 }"; }

# The first write to a fresh bucket is slow on the gateway's side: one
# untimed upload first, so that neither tool pays for it.
head -c 4096 /dev/urandom > "$work/warm.jpg"
"$client" "$work/bench.s3.ini" "$work/warm.jpg" >/dev/null

status=0
for mb in 1 20; do
    file="$work/${mb}MB.jpg"
    { printf '\xff\xd8\xff\xe0'; head -c $((mb * 1024 * 1024 - 4)) /dev/urandom; } > "$file"
    ours=() curls=() transfers=()
    for ((i = 1; i <= rounds; i++)); do
        line=$("$client" "$work/bench.s3.ini" "$file")
        ours+=("$(sed -n 's/^seconds=\([0-9.]*\) .*/\1/p' <<<"$line")")
        link=${line##* link=}
        [ "$(curl -s "$link" | cmp - "$file" && echo same)" = same ] || { echo "the object at $link differs" >&2; exit 1; }

        start=$(now)
        hash=$(sha256sum "$file" | cut -d' ' -f1)
        hashed=$(calc "a - b" "$(now)" "$start")
        reply=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' -X PUT --aws-sigv4 "aws:amz:us-east-1:s3" \
            --user "$TW_S3_ACCESS_KEY:$TW_S3_SECRET_KEY" -H "x-amz-content-sha256: $hash" \
            -H "x-amz-acl: public-read" -H "Content-Type: image/jpeg" \
            --data-binary "@$file" "$TW_S3_ENDPOINT/bench/curl/$i-$mb.jpg")
        [ "${reply% *}" = 200 ] || { echo "curl's PUT got ${reply% *}" >&2; exit 1; }
        curls+=("$(calc "a + b" "$hashed" "${reply#* }")")
        transfers+=("${reply#* }")
    done
    t=$(median "${ours[@]}")
    c=$(median "${curls[@]}")
    ratio=$(calc "a / b" "$c" "$t")
    printf '%2d MB: tarnwick %.3f s (%.1f MB/s), curl %.3f s (%.1f MB/s; its PUT alone %.3f s): %.2fx curl' \
        "$mb" "$t" "$(calc "a / b" "$mb" "$t")" "$c" "$(calc "a / b" "$mb" "$c")" "$(median "${transfers[@]}")" "$ratio"
    if [ $short = 1 ]; then
        echo
    elif [ "$(calc "(a >= 0.9)" "$ratio")" = 1 ]; then
        echo " (target 0.9x: met)"
    else
        echo " (target 0.9x: MISSED)"
        status=1
    fi
done
exit $status
