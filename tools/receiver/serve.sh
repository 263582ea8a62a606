#!/usr/bin/env bash
# Hosts the image receiver behind a real web server: Caddy in front (request
# size limits, many connections at once, stored images served as static
# files) and PHP-FPM behind it running index.php.
#   serve.sh <storage folder> [port]
# Serves HTTPS: with the certificate in TARNWICK_RECEIVER_CERT and its key in
# TARNWICK_RECEIVER_KEY (PEM files) when given, else with a certificate from
# Caddy's own local CA for 127.0.0.1, localhost, the bind address and the host
# of TARNWICK_RECEIVER_URL; the CA file clients need is printed once it
# exists ("CA file: <path>"). The CA is never installed into the system's
# trust store. TARNWICK_RECEIVER_TLS=off serves plain HTTP instead.
# Listens on 127.0.0.1 unless TARNWICK_RECEIVER_BIND names another address.
# Everything it generates (Caddyfile, PHP-FPM pool, socket, Caddy's storage,
# upload temporaries) goes into a private state folder: TARNWICK_RECEIVER_STATE,
# or else a new temporary folder that is removed on exit. Runs as any user
# (a port above 1023 needs no root) and as root. SIGTERM or SIGINT stops both
# servers. See index.php for the receiver's own settings.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/settings.sh"
fpm=$(command -v php-fpm || ls /usr/sbin/php-fpm[0-9]* 2>/dev/null | sort -V | tail -1) || true
[ -n "$fpm" ] || fail "PHP-FPM is not installed (Debian package php-fpm)"
command -v caddy >/dev/null || fail "Caddy is not installed (Debian package caddy)"

if [ -n "${TARNWICK_RECEIVER_STATE:-}" ]; then
    state=$TARNWICK_RECEIVER_STATE
    mkdir -p "$state"
    state=$(cd "$state" && pwd)
    keep_state=1
else
    state=$(mktemp -d)
    keep_state=0
fi
# The Caddyfile names paths inside the state folder only, and unquoted.
[[ $state =~ ^[A-Za-z0-9_./+-]+$ ]] ||
    fail "the state folder's path may hold only letters, digits and _ . / + -: $state"
chmod 700 "$state"
mkdir -p "$state/tmp" "$state/caddy" "$state/config"
# Caddy reaches the folders through links, so that their names need no quoting.
ln -sfn "$here" "$state/www"
ln -sfn "$TARNWICK_RECEIVER_DIR" "$state/store"

tls=${TARNWICK_RECEIVER_TLS:-on}
case $tls in on | off) ;; *) fail "TARNWICK_RECEIVER_TLS is neither on nor off: $tls" ;; esac
cert=${TARNWICK_RECEIVER_CERT:-}
key=${TARNWICK_RECEIVER_KEY:-}
if [ -n "$cert$key" ]; then
    [ -n "$cert" ] && [ -n "$key" ] || fail "TARNWICK_RECEIVER_CERT and TARNWICK_RECEIVER_KEY go together"
    [ -r "$cert" ] || fail "cannot read TARNWICK_RECEIVER_CERT: $cert"
    [ -r "$key" ] || fail "cannot read TARNWICK_RECEIVER_KEY: $key"
    ln -sfn "$(cd "$(dirname "$cert")" && pwd)/$(basename "$cert")" "$state/cert.pem"
    ln -sfn "$(cd "$(dirname "$key")" && pwd)/$(basename "$key")" "$state/key.pem"
    tls_line="tls $state/cert.pem $state/key.pem"
else
    tls_line="tls internal"
fi
if [ "$tls" = on ]; then
    # The names the certificate is for, each a site address of its own.
    names="127.0.0.1 localhost"
    case $bind in 0.0.0.0 | :: | 127.0.0.1) ;; *) names="$names $bind" ;; esac
    if [[ ${TARNWICK_RECEIVER_URL:-} =~ ^https://([A-Za-z0-9.-]+)(:[0-9]+)?(/.*)?$ ]]; then
        names="$names ${BASH_REMATCH[1]}"
    fi
    sites=""
    for n in $names; do sites="${sites:+$sites, }https://$n:$port"; done
    auto_https="auto_https disable_redirects"
else
    sites="http://:$port"
    auto_https="auto_https off"
    tls_line=""
fi

# The multipart framing around the file gets 1 MiB on top of the file limit,
# as PHP's own limits do: files just over the limit still reach the receiver,
# which answers 413 itself; larger bodies Caddy refuses.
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

cat >"$state/Caddyfile" <<EOF
{
	admin off
	$auto_https
	# Clients trust the local CA through their own setting, never the system's store.
	skip_install_trust
	storage file_system $state/caddy
	servers {
		timeouts {
			read_header 30s
			read_body 5m
			idle 2m
		}
	}
}

$sites {
	bind $bind
	$tls_line

	# A body announced as too large is refused from its header, before any
	# of it is read; one that comes without a length is cut at the limit.
	@tooLarge expression \`{http.request.header.Content-Length}.matches("^[0-9]+\$") && ({http.request.header.Content-Length}.size() > 15 || int({http.request.header.Content-Length}) > $body_max)\`
	handle @tooLarge {
		respond "The upload is too large." 413 {
			close
		}
	}
	request_body {
		max_size $body_max
	}

	# Stored images go out as static files, so a slow reader holds no PHP
	# worker. Only generated names match; everything else is the script's.
	@image {
		method GET HEAD
		path_regexp ^/i/[0-9a-f]{32}\\.jpg\$
	}
	handle @image {
		root * $state/store
		uri strip_prefix /i
		header Content-Type image/jpeg
		header X-Content-Type-Options nosniff
		file_server
	}

	handle {
		root * $state/www
		rewrite * /index.php
		php_fastcgi unix/$state/php-fpm.sock
	}
}
EOF

export XDG_CONFIG_HOME=$state/config XDG_DATA_HOME=$state/caddy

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
# Caddy takes requests only once PHP-FPM is there to answer them.
for _ in $(seq 100); do
    [ -S "$state/php-fpm.sock" ] || ! kill -0 "${pids[0]}" 2>/dev/null && break
    sleep 0.1
done
caddy run --adapter caddyfile --config "$state/Caddyfile" &
pids+=($!)

if [ "$tls" = on ] && [ -z "$cert" ]; then
    ca_file=$state/caddy/pki/authorities/local/root.crt
    for _ in $(seq 300); do
        [ -s "$ca_file" ] || ! kill -0 "${pids[1]}" 2>/dev/null && break
        sleep 0.1
    done
    [ -s "$ca_file" ] && echo "CA file: $ca_file"
fi

# Either one ending ends the other.
wait -n
status=$?
stop
exit "$status"
