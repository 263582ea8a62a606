#!/usr/bin/env bash
# Hosts the image receiver behind a real web server: nginx in front (request
# size limits, many connections at once, whole request bodies buffered on
# disk before PHP sees them, stored images served as static files) and
# PHP-FPM behind it running index.php.
#   serve.sh <storage folder> [port]
# Serves HTTPS: with the certificate in TARNWICK_RECEIVER_CERT and its key in
# TARNWICK_RECEIVER_KEY (PEM files) when given, else with a certificate from
# a local CA of its own (made once in the state folder) for 127.0.0.1,
# localhost, the bind address and the host of TARNWICK_RECEIVER_URL; the CA
# file clients need is printed once the server starts ("CA file: <path>").
# The CA is never installed into the system's trust store.
# TARNWICK_RECEIVER_TLS=off serves plain HTTP instead.
# Listens on 127.0.0.1 unless TARNWICK_RECEIVER_BIND names another address.
# Everything it generates (nginx and PHP-FPM configuration, socket, CA,
# buffered bodies, upload temporaries) goes into a private state folder:
# TARNWICK_RECEIVER_STATE, or else a new temporary folder that is removed on
# exit. Runs as any user (a port above 1023 needs no root) and as root.
# SIGTERM or SIGINT stops both servers. See index.php for the receiver's own
# settings.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/settings.sh"
fpm=$(command -v php-fpm || ls /usr/sbin/php-fpm[0-9]* 2>/dev/null | sort -V | tail -1) || true
[ -n "$fpm" ] || fail "PHP-FPM is not installed (Debian package php-fpm)"
nginx=$(command -v nginx || ls /usr/sbin/nginx 2>/dev/null) || true
[ -n "$nginx" ] || fail "nginx is not installed (Debian package nginx)"
command -v openssl >/dev/null || fail "OpenSSL is not installed (Debian package openssl)"

if [ -n "${TARNWICK_RECEIVER_STATE:-}" ]; then
    state=$TARNWICK_RECEIVER_STATE
    mkdir -p "$state"
    state=$(cd "$state" && pwd)
    keep_state=1
else
    state=$(mktemp -d)
    keep_state=0
fi
# The configuration files name paths inside the state folder only, and unquoted.
[[ $state =~ ^[A-Za-z0-9_./+-]+$ ]] ||
    fail "the state folder's path may hold only letters, digits and _ . / + -: $state"
chmod 700 "$state"
umask 077
mkdir -p "$state/tmp" "$state/body"
# nginx reaches the folders through links, so that their names need no quoting.
ln -sfn "$here" "$state/www"
ln -sfn "$TARNWICK_RECEIVER_DIR" "$state/store"

tls=${TARNWICK_RECEIVER_TLS:-on}
case $tls in on | off) ;; *) fail "TARNWICK_RECEIVER_TLS is neither on nor off: $tls" ;; esac
cert=${TARNWICK_RECEIVER_CERT:-}
key=${TARNWICK_RECEIVER_KEY:-}
ca_file=
if [ -n "$cert$key" ]; then
    [ -n "$cert" ] && [ -n "$key" ] || fail "TARNWICK_RECEIVER_CERT and TARNWICK_RECEIVER_KEY go together"
    [ -r "$cert" ] || fail "cannot read TARNWICK_RECEIVER_CERT: $cert"
    [ -r "$key" ] || fail "cannot read TARNWICK_RECEIVER_KEY: $key"
    ln -sfn "$(cd "$(dirname "$cert")" && pwd)/$(basename "$cert")" "$state/cert.pem"
    ln -sfn "$(cd "$(dirname "$key")" && pwd)/$(basename "$key")" "$state/key.pem"
elif [ "$tls" = on ]; then
    # A CA of our own, made once and kept with the state folder, so that
    # clients trust it through their cafile setting across starts; the
    # server's certificate is made anew for the names of this start.
    ca=$state/ca
    mkdir -p "$ca"
    if [ ! -s "$ca/ca.crt" ] || [ ! -s "$ca/ca.key" ]; then
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
            -subj "/CN=Tarnwick receiver local CA $(hostname)" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
            -keyout "$ca/ca.key" -out "$ca/ca.crt" 2>/dev/null || fail "could not make the local CA"
    fi
    names="127.0.0.1 localhost"
    case $bind in 0.0.0.0 | :: | 127.0.0.1) ;; *) names="$names $bind" ;; esac
    if [[ ${TARNWICK_RECEIVER_URL:-} =~ ^https://([A-Za-z0-9.-]+)(:[0-9]+)?(/.*)?$ ]]; then
        names="$names ${BASH_REMATCH[1]}"
    fi
    san=""
    for n in $names; do
        if [[ $n =~ ^[0-9.]+$ || $n == *:* ]]; then san="${san:+$san,}IP:$n"; else san="${san:+$san,}DNS:$n"; fi
    done
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 397 \
        -CA "$ca/ca.crt" -CAkey "$ca/ca.key" -subj "/CN=Tarnwick receiver" \
        -addext "subjectAltName=$san" -addext "basicConstraints=critical,CA:FALSE" \
        -addext "extendedKeyUsage=serverAuth" \
        -keyout "$state/key.pem" -out "$state/cert.pem" 2>/dev/null ||
        fail "could not make the server's certificate"
    ca_file=$ca/ca.crt
fi
listen=$bind
[[ $bind == *:* ]] && listen="[$bind]"
listen="$listen:$port"
tls_lines=""
if [ "$tls" = on ]; then
    listen="$listen ssl"
    tls_lines="ssl_certificate $state/cert.pem;
        ssl_certificate_key $state/key.pem;
        ssl_protocols TLSv1.2 TLSv1.3;"
fi

# The multipart framing around the file gets 1 MiB on top of the file limit,
# as PHP's own limits do: files just over the limit still reach the receiver,
# which answers 413 itself; larger bodies nginx refuses.
body_max=$((max + 1048576))

user_lines=""
root_flag=()
if [ "$(id -u)" -eq 0 ]; then
    user_lines="user = root
group = root"
    root_flag=(-R)
fi
cat >"$state/php-fpm.conf" <<EOF
[global]
pid = $state/php-fpm.pid
error_log = $state/php-fpm.log
daemonize = no

[receiver]
$user_lines
listen = $state/php-fpm.sock
listen.mode = 0600
pm = dynamic
pm.max_children = 8
pm.start_servers = 2
pm.min_spare_servers = 1
pm.max_spare_servers = 4
request_terminate_timeout = 120s
catch_workers_output = yes
security.limit_extensions = .php
; Values starting with \$ are taken from this script's environment, whatever
; characters they hold; nothing else of it reaches the workers.
clear_env = yes
env[TARNWICK_RECEIVER_DIR] = \$TARNWICK_RECEIVER_DIR
env[TARNWICK_RECEIVER_MAX_BYTES] = \$TARNWICK_RECEIVER_MAX_BYTES
env[TARNWICK_RECEIVER_URL] = \$TARNWICK_RECEIVER_URL
env[TARNWICK_RECEIVER_ECHO] = \$TARNWICK_RECEIVER_ECHO
php_admin_flag[file_uploads] = on
php_admin_value[max_file_uploads] = 1
php_admin_value[upload_max_filesize] = $((max + 1))
php_admin_value[post_max_size] = $body_max
php_admin_value[upload_tmp_dir] = $state/tmp
php_admin_value[memory_limit] = 64M
php_admin_flag[expose_php] = off
EOF
export TARNWICK_RECEIVER_URL=${TARNWICK_RECEIVER_URL:-}
export TARNWICK_RECEIVER_ECHO=${TARNWICK_RECEIVER_ECHO:-}

nginx_user=""
[ "$(id -u)" -eq 0 ] && nginx_user="user root;"
cat >"$state/nginx.conf" <<EOF
daemon off;
$nginx_user
worker_processes 1;
pid $state/nginx.pid;
error_log stderr warn;

events {
    worker_connections 1024;
}

http {
    access_log off;
    server_tokens off;
    types { }
    default_type application/octet-stream;
    client_body_temp_path $state/body;
    fastcgi_temp_path $state/tmp/fastcgi;
    proxy_temp_path $state/tmp/proxy;
    scgi_temp_path $state/tmp/scgi;
    uwsgi_temp_path $state/tmp/uwsgi;

    client_header_timeout 30s;
    # Between two reads of the body: a slow sender holds only a connection
    # here, never a PHP worker.
    client_body_timeout 60s;
    send_timeout 60s;
    keepalive_timeout 120s;
    # A body announced as too large is refused from its header, before any
    # of it is read; one that comes without a length is cut at the limit.
    client_max_body_size $body_max;

    server {
        listen $listen;
        server_name _;
        $tls_lines

        # Stored images go out as static files, so a slow reader holds no PHP
        # worker. Only generated names match; everything else is the script's.
        location ~ "^/i/([0-9a-f]{32}\\.jpg)\$" {
            limit_except GET { deny all; }
            alias $state/store/\$1;
            default_type image/jpeg;
            add_header X-Content-Type-Options nosniff always;
        }

        location / {
            # The whole body is read (to disk past 128 KiB) before PHP-FPM is
            # asked: its few workers only ever see complete requests.
            fastcgi_request_buffering on;
            client_body_buffer_size 128k;
            fastcgi_pass unix:$state/php-fpm.sock;
            fastcgi_read_timeout 120s;
            fastcgi_param SCRIPT_FILENAME $state/www/index.php;
            fastcgi_param SCRIPT_NAME /index.php;
            fastcgi_param DOCUMENT_ROOT $state/www;
            fastcgi_param REQUEST_METHOD \$request_method;
            fastcgi_param REQUEST_URI \$request_uri;
            fastcgi_param QUERY_STRING \$query_string;
            fastcgi_param CONTENT_TYPE \$content_type;
            fastcgi_param CONTENT_LENGTH \$content_length;
            fastcgi_param SERVER_PROTOCOL \$server_protocol;
            fastcgi_param GATEWAY_INTERFACE CGI/1.1;
            fastcgi_param REQUEST_SCHEME \$scheme;
            fastcgi_param HTTPS \$https if_not_empty;
            fastcgi_param REMOTE_ADDR \$remote_addr;
            fastcgi_param REMOTE_PORT \$remote_port;
            fastcgi_param SERVER_ADDR \$server_addr;
            fastcgi_param SERVER_PORT \$server_port;
            fastcgi_param SERVER_NAME \$server_addr;
        }
    }
}
EOF

pids=()
stop() {
    trap - TERM INT EXIT
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [ "$keep_state" -eq 1 ] || rm -rf "$state"
}
trap 'stop; exit 0' TERM INT
trap stop EXIT

rm -f "$state/php-fpm.sock"
"$fpm" "${root_flag[@]}" -F -O -y "$state/php-fpm.conf" &
pids+=($!)
# nginx takes requests only once PHP-FPM is there to answer them.
for _ in $(seq 100); do
    [ -S "$state/php-fpm.sock" ] || ! kill -0 "${pids[0]}" 2>/dev/null && break
    sleep 0.1
done
"$nginx" -e stderr -p "$state" -c "$state/nginx.conf" &
pids+=($!)
[ -n "$ca_file" ] && echo "CA file: $ca_file"

# Either one ending ends the other.
wait -n
status=$?
stop
exit "$status"
