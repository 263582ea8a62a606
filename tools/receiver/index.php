<?php
// A small image receiver for Tarnwick's "server 1" upload form, hosted behind
// nginx and PHP-FPM (serve.sh) or, for a quick try, under PHP's built-in
// server (run.sh). Everything it receives is treated as hostile: stored names
// are generated, nothing from the request is used as a path, only JPEG files
// are kept, and stored files are served back only under their generated
// names as image/jpeg, never executed.
//
// Environment:
//   TARNWICK_RECEIVER_DIR        folder for stored images (required; keep it
//                                outside any web root)
//   TARNWICK_RECEIVER_MAX_BYTES  largest accepted file, default 20 MB
//   TARNWICK_RECEIVER_URL        public base URL for links, e.g.
//                                http://shots.example.org:8080 (default: the
//                                request's scheme and Host, when that is a
//                                plain host[:port]);
//                                it must be an http(s) URL of URL characters
//   TARNWICK_RECEIVER_ECHO       "1" adds the received fields to the reply page
//                                as JSON (for tests only)

declare(strict_types=1);

const STORED_NAME = '/^[0-9a-f]{32}\.jpg$/';

function finish(int $status, string $text): void
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    header('X-Content-Type-Options: nosniff');
    echo $text, "\n";
}

function storageDir(): ?string
{
    $dir = getenv('TARNWICK_RECEIVER_DIR');
    if ($dir === false || $dir === '' || !is_dir($dir) || !is_writable($dir)) {
        return null;
    }
    return rtrim($dir, '/');
}

function maxBytes(): int
{
    $limit = getenv('TARNWICK_RECEIVER_MAX_BYTES');
    return ($limit !== false && ctype_digit($limit)) ? (int)$limit : 20 * 1024 * 1024;
}

const HOST_PORT = '/^(?:[A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(?::[0-9]{1,5})?$/';
// Only the characters a URL may hold: none of them can close the reply's
// link markers or open a tag.
const BASE_URL = '~^https?://[A-Za-z0-9\-._\~:/?#\[\]@!$&\'()*+,;=%]+$~';

// The public base of the links. When none can be told safely, answers the
// request with the reason and returns null.
function baseUrlOrRefuse(): ?string
{
    $configured = getenv('TARNWICK_RECEIVER_URL');
    if ($configured !== false && $configured !== '') {
        if (preg_match(BASE_URL, $configured)) {
            return rtrim($configured, '/');
        }
        error_log('TARNWICK_RECEIVER_URL is not an http(s) URL of URL characters: '
                  . json_encode($configured, JSON_UNESCAPED_SLASHES));
        finish(500, 'The receiver\'s TARNWICK_RECEIVER_URL is not an http(s) URL of URL characters.');
        return null;
    }
    // The Host header comes from the client: use it only when it is a plain
    // name or address with an optional port. Behind some servers the server
    // name is the Host header again, so it is checked the same way.
    $host = $_SERVER['HTTP_HOST'] ?? '';
    if (!preg_match(HOST_PORT, $host)) {
        $host = ($_SERVER['SERVER_NAME'] ?? '') . ':' . ($_SERVER['SERVER_PORT'] ?? '');
    }
    if (preg_match(HOST_PORT, $host)) {
        // The scheme the request came in with: links from an HTTPS server stay on HTTPS.
        $https = $_SERVER['HTTPS'] ?? '';
        return ($https !== '' && strcasecmp($https, 'off') !== 0 ? 'https://' : 'http://') . $host;
    }
    finish(400, 'The Host header is not a plain host name.');
    return null;
}

function serveImage(string $name): void
{
    $dir = storageDir();
    // The name was matched against STORED_NAME, so it cannot leave $dir.
    $path = $dir === null ? null : $dir . '/' . $name;
    if ($path === null || !is_file($path)) {
        finish(404, 'Not found.');
        return;
    }
    header('Content-Type: image/jpeg');
    header('X-Content-Type-Options: nosniff');
    header('Content-Length: ' . filesize($path));
    readfile($path);
}

function receiveUpload(): void
{
    $dir = storageDir();
    if ($dir === null) {
        finish(500, 'The receiver has no storage folder (TARNWICK_RECEIVER_DIR).');
        return;
    }
    $base = baseUrlOrRefuse();
    if ($base === null) {
        return;
    }
    $limit = maxBytes();
    $file = $_FILES['fileupload'] ?? null;
    if ($file === null) {
        // PHP drops the whole form when the request is over post_max_size.
        $length = (int)($_SERVER['CONTENT_LENGTH'] ?? 0);
        if ($length > $limit) {
            finish(413, 'The file is too large.');
        } else {
            finish(400, 'No file in the field "fileupload".');
        }
        return;
    }
    if (!is_string($file['tmp_name'] ?? null)) {
        finish(400, 'Exactly one file is accepted.');
        return;
    }
    if ($file['error'] === UPLOAD_ERR_INI_SIZE || $file['error'] === UPLOAD_ERR_FORM_SIZE) {
        finish(413, 'The file is too large.');
        return;
    }
    if ($file['error'] !== UPLOAD_ERR_OK || !is_uploaded_file($file['tmp_name'])) {
        finish(400, 'The upload did not arrive whole.');
        return;
    }
    if ($file['size'] > $limit) {
        finish(413, 'The file is too large.');
        return;
    }
    // The content decides, not the client's content type or file name.
    $head = (string)file_get_contents($file['tmp_name'], false, null, 0, 3);
    if ($head !== "\xFF\xD8\xFF") {
        finish(415, 'Only JPEG images are accepted.');
        return;
    }
    $name = bin2hex(random_bytes(16)) . '.jpg';
    $target = $dir . '/' . $name;
    if (!move_uploaded_file($file['tmp_name'], $target)) {
        finish(500, 'The image could not be stored.');
        return;
    }
    chmod($target, 0644);

    // The client cuts the link out between fixed markers and does not
    // unescape it, so it goes into the page as it is; BASE_URL keeps it free
    // of anything that ends the markers or opens a tag. A quote in it could
    // still end the attribute for a browser, so the page may run nothing.
    $link = $base . '/i/' . $name;
    header('Content-Type: text/html; charset=utf-8');
    header('X-Content-Type-Options: nosniff');
    header("Content-Security-Policy: default-src 'none'; sandbox");
    echo "<!DOCTYPE html>\n<html><head><title>Image stored</title></head><body>\n";
    echo "<p style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='", $link, "'>link</a></p>\n";
    if (getenv('TARNWICK_RECEIVER_ECHO') === '1') {
        $received = [
            'fields' => $_POST,
            'file' => ['name' => $file['name'], 'type' => $file['type'], 'size' => $file['size']],
            'stored' => $name,
        ];
        echo '<script type="application/json" id="echo">',
            json_encode($received, JSON_HEX_TAG | JSON_HEX_AMP | JSON_HEX_APOS | JSON_HEX_QUOT),
            "</script>\n";
    }
    echo "</body></html>\n";
}

$method = $_SERVER['REQUEST_METHOD'] ?? 'GET';
$path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
if (!is_string($path)) {
    $path = '';
}

if ($method === 'POST' && $path === '/') {
    receiveUpload();
} elseif (($method === 'GET' || $method === 'HEAD') && str_starts_with($path, '/i/')
          && preg_match(STORED_NAME, substr($path, 3))) {
    serveImage(substr($path, 3));
} else {
    finish(404, 'Not found.');
}
