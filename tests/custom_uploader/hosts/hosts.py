#!/usr/bin/env python3
"""Scripted image hosts for the custom uploader tests, shaped like the
self-hosted hosts people write uploader files for. Each keeps what it
receives and serves it back at the link it hands out, so a test can check
that the link serves the very bytes that were sent.

    hosts.py KIND [--port N] [--token T] [--tls CERT KEY] [--log FILE]

KIND:
  json      a JSON API (Zipline/XBackBone-like): multipart POST /api/upload
            with "Authorization: Bearer <token>"; answers a chunked
            {"data":{"files":[{"url":...}]},"deletion_url":...}, or 401
            {"error":"Invalid token"} without the right token.
  put       a binary PUT host (transfer.sh-like): PUT /<name> with the file
            as the body; answers the link as text and in Location.
  text      a plain-text host (0x0.st-like): multipart POST / with the file
            under "file"; answers one line holding the link.
  form      a host that checks a form token (XBackBone-like): multipart
            POST /upload with a "token" field; answers {"url":...}, or 401
            {"error":"Invalid token"}.

The server listens on 127.0.0.1 (port 0: a free one) and prints its base
address ("http://127.0.0.1:PORT", https with --tls) as its first line once
it accepts connections. --log appends one JSON line per request: method,
path, HTTP version, headers (names in lower case), body length, and for a
multipart body its text fields and its file part.
"""

import argparse
import email.parser
import email.policy
import http.server
import json
import secrets
import socketserver
import ssl
import sys
import threading
import urllib.parse

MAX_BODY = 64 * 1024 * 1024


def parse_multipart(content_type, body):
    """The text fields and the file part of a multipart/form-data body, or
    None when it is not one."""
    if not content_type.startswith("multipart/form-data") or "boundary=" not in content_type:
        return None
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return None
    fields, file_part = {}, None
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        if name is None:
            return None
        filename = part.get_filename()
        data = part.get_payload(decode=True) or b""
        if filename is None:
            fields[name] = data.decode("utf-8", "replace")
        else:
            file_part = {"field": name, "filename": filename,
                         "type": part.get_content_type(), "data": data}
    return fields, file_part


class Host(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ScriptedHost/1"

    def log_message(self, *args):
        pass

    # Requests -----------------------------------------------------------

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            self.fail(411, "length required")
            return None
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if length < 0 or length > MAX_BODY:
            self.fail(413, "bad length")
            return None
        return self.rfile.read(length)

    def record(self, body, form=None):
        entry = {"method": self.command, "path": self.path, "version": self.request_version,
                 "headers": {k.lower(): v for k, v in self.headers.items()}, "body_length": len(body)}
        if form:
            fields, file_part = form
            entry["fields"] = fields
            if file_part:
                entry["file"] = {k: v for k, v in file_part.items() if k != "data"}
                entry["file"]["length"] = len(file_part["data"])
        self.server.log(entry)

    def do_GET(self):
        self.record(b"")
        stored = self.server.files.get(urllib.parse.urlsplit(self.path).path)
        if stored is None:
            self.fail(404, "not found")
            return
        data, content_type = stored
        self.reply(200, data, content_type)

    def do_POST(self):
        body = self.read_body()
        if body is None:
            return
        form = parse_multipart(self.headers.get("Content-Type", ""), body)
        self.record(body, form)
        handler = {"json": self.json_upload, "text": self.text_upload,
                   "form": self.form_upload}.get(self.server.kind)
        if handler is None:
            self.fail(405, "method not allowed")
        elif form is None or form[1] is None:
            self.fail(400, "no file in a multipart body")
        else:
            handler(*form)

    def do_PUT(self):
        body = self.read_body()
        if body is None:
            return
        self.record(body)
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path.lstrip("/"))
        if self.server.kind != "put" or not name or "/" in name:
            self.fail(405, "method not allowed")
            return
        link = self.store(name, body, self.headers.get("Content-Type", "application/octet-stream"))
        self.reply(200, link.encode(), "text/plain", [("Location", link)])

    # The hosts ----------------------------------------------------------

    def json_upload(self, fields, file_part):
        if self.headers.get("Authorization", "") != "Bearer " + self.server.token:
            self.reply_json(401, {"error": "Invalid token"})
            return
        link = self.store(file_part["filename"], file_part["data"], file_part["type"])
        removal = self.server.base + "/api/delete/" + secrets.token_hex(8)
        self.reply_json(200, {"data": {"files": [{"url": link, "name": file_part["filename"]}]},
                              "deletion_url": removal}, chunked=True)

    def text_upload(self, fields, file_part):
        if self.path != "/" or file_part["field"] != "file":
            self.fail(400, "the file goes under \"file\" to /")
            return
        link = self.store(file_part["filename"], file_part["data"], file_part["type"])
        self.reply(200, (link + "\n").encode(), "text/plain; charset=utf-8",
                   [("X-Token", secrets.token_hex(8))])

    def form_upload(self, fields, file_part):
        if fields.get("token") != self.server.token:
            self.reply_json(401, {"error": "Invalid token"})
            return
        link = self.store(file_part["filename"], file_part["data"], file_part["type"])
        self.reply_json(200, {"message": "OK", "url": link})

    # Replies ------------------------------------------------------------

    def store(self, name, data, content_type):
        path = "/f/" + secrets.token_hex(4) + "/" + urllib.parse.quote(name)
        self.server.files[path] = (data, content_type)
        return self.server.base + path

    def reply(self, status, data, content_type, headers=(), chunked=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if not chunked:
            self.wfile.write(data)
            return
        # Several chunks, so that a reader must join them.
        for at in range(0, len(data), 16):
            piece = data[at:at + 16]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        self.wfile.write(b"0\r\n\r\n")

    def reply_json(self, status, value, chunked=False):
        self.reply(status, json.dumps(value).encode(), "application/json", chunked=chunked)

    def fail(self, status, text):
        self.close_connection = True
        self.reply(status, (text + "\n").encode(), "text/plain", [("Connection", "close")])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, args):
        super().__init__(("127.0.0.1", args.port), Host)
        self.kind, self.token = args.kind, args.token
        self.files = {}
        self.log_path = args.log
        self.log_lock = threading.Lock()
        self.tls = None
        if args.tls:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(args.tls[0], args.tls[1])
        scheme = "https" if self.tls else "http"
        self.base = "%s://127.0.0.1:%d" % (scheme, self.server_address[1])

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread: a client that
        # refuses the certificate ends its connection only.
        if self.tls:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass

    def log(self, entry):
        if not self.log_path:
            return
        with self.log_lock, open(self.log_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser(description="Scripted image hosts on 127.0.0.1.")
    parser.add_argument("kind", choices=["json", "put", "text", "form"])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--token", default="")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--log")
    args = parser.parse_args()
    server = Server(args)
    print(server.base, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
