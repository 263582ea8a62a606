# Sourced by run.sh and serve.sh, after they set `here` to this folder: reads
# their arguments "<storage folder> [port]" and the settings both share,
# checks them, makes the storage folder and exports what index.php reads.
# Sets port, bind and max.

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 2
}

[ $# -ge 1 ] || fail "usage: $0 <storage folder> [port]"
port=${2:-8080}
bind=${TARNWICK_RECEIVER_BIND:-127.0.0.1}
max=${TARNWICK_RECEIVER_MAX_BYTES:-20971520}
# They end up in configuration files and shell arithmetic: digits only, or
# an address's characters.
case $port in '' | *[!0-9]*) fail "the port is not a number: $port" ;; esac
[ ${#port} -le 5 ] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || fail "no such port: $port"
case $max in '' | *[!0-9]*) fail "TARNWICK_RECEIVER_MAX_BYTES is not a number: $max" ;; esac
[ ${#max} -le 15 ] || fail "TARNWICK_RECEIVER_MAX_BYTES is too large: $max"
case $bind in '' | *[!0-9A-Za-z.:-]*) fail "TARNWICK_RECEIVER_BIND is not an address: $bind" ;; esac

mkdir -p "$1"
TARNWICK_RECEIVER_DIR=$(cd "$1" && pwd)
TARNWICK_RECEIVER_MAX_BYTES=$max
export TARNWICK_RECEIVER_DIR TARNWICK_RECEIVER_MAX_BYTES
