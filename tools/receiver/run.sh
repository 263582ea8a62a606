#!/bin/sh
# Runs the image receiver under PHP's built-in server, for a quick try on
# one's own machine: that server takes one request at a time and reads whole
# bodies into memory. Host it for others with serve.sh.
#   run.sh <storage folder> [port]
# Listens on 127.0.0.1 unless TARNWICK_RECEIVER_BIND names another address.
# TARNWICK_RECEIVER_MAX_BYTES (default 20 MB) limits the file size; PHP's own
# upload limits are raised to match. See index.php for the other settings.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/settings.sh"

# The router script answers every request itself and never hands one back
# to the built-in server, so nothing from the document root is served.
# PHP's limits sit above ours, so that the receiver's own check answers.
exec php \
    -d file_uploads=On \
    -d max_file_uploads=1 \
    -d upload_max_filesize=$((max + 1)) \
    -d post_max_size=$((max + 1048576)) \
    -d memory_limit=64M \
    -d expose_php=Off \
    -S "$bind:$port" -t "$here" "$here/index.php"
