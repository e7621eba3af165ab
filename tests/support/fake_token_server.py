#!/usr/bin/python3
"""A sign-in provider's token endpoint on 127.0.0.1 that rotates refresh tokens.

Usage: fake_token_server.py OUTDIR REFRESH_TOKEN... [--lifetime SECONDS]
                            [--tls CERT KEY] [--port PORT]
Prints "READY <port>" once it listens, and serves until it is ended.

Every POST of OAuth's grant_type refresh_token, whatever its path, as JSON
or as a form, is a refresh (any other POST is answered with an empty
object): a refresh token it holds is answered
with a new access token (a JWT whose "exp" lies SECONDS ahead, 3600 by
default), an id token and a new refresh token, and is spent; a spent or
unknown one is refused with 400 and "invalid_grant" (code
"refresh_token_reused"), as providers that rotate do. Each request is
appended to OUTDIR/token-requests.jsonl as {"refresh_token": ..., "ok": ...},
and the refresh tokens it holds are in OUTDIR/valid (one a line).
"""
import base64
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

arguments = sys.argv[1:]
options = {}
positional = []
i = 0
while i < len(arguments):
    if arguments[i] == "--tls":
        options["tls"] = (arguments[i + 1], arguments[i + 2])
        i += 3
    elif arguments[i] in ("--lifetime", "--port"):
        options[arguments[i][2:]] = int(arguments[i + 1])
        i += 2
    else:
        positional.append(arguments[i])
        i += 1
outdir = positional[0]
valid = set(positional[1:])
lifetime = options.get("lifetime", 3600)
lock = threading.Lock()


def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def jwt(claims):
    header = b64(json.dumps({"alg": "none", "typ": "JWT"}).encode())
    return f"{header}.{b64(json.dumps(claims).encode())}.{b64(b'signature')}"


def save_valid():
    path = os.path.join(outdir, "valid")
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write("".join(token + "\n" for token in sorted(valid)))
    os.replace(path + ".new", path)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, payload):
        data = json.dumps(payload).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.send(404, {"error": "not_found"})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length).decode("utf-8", "replace")
        try:
            body = json.loads(raw)
        except ValueError:
            body = {k: v[0] for k, v in urllib.parse.parse_qs(raw).items()}
        if not isinstance(body, dict) or body.get("grant_type") != "refresh_token":
            # Another of the provider's requests (event logging, say).
            self.send(200, {})
            return
        used = body.get("refresh_token")
        with lock:
            ok = isinstance(used, str) and used in valid
            if ok:
                valid.discard(used)
                fresh = "rt-" + uuid.uuid4().hex
                valid.add(fresh)
            save_valid()
            with open(os.path.join(outdir, "token-requests.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps({"path": self.path, "refresh_token": used, "ok": ok}) + "\n")
        if not ok:
            self.send(400, {"error": "invalid_grant", "code": "refresh_token_reused",
                            "error_description": "The refresh token was already used."})
            return
        now = int(time.time())
        auth = {"chatgpt_account_id": "account-test", "chatgpt_plan_type": "plus", "chatgpt_user_id": "user-test"}
        claims = {"exp": now + lifetime, "iat": now, "email": "test@example.com",
                  "https://api.openai.com/auth": auth}
        self.send(200, {"access_token": jwt(claims), "id_token": jwt(claims), "refresh_token": fresh,
                        "expires_in": lifetime, "token_type": "Bearer",
                        "scope": "user:inference user:profile user:sessions:claude_code"})


def main():
    os.makedirs(outdir, exist_ok=True)
    with lock:
        save_valid()
    server = ThreadingHTTPServer(("127.0.0.1", options.get("port", 0)), Handler)
    server.daemon_threads = True
    if "tls" in options:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*options["tls"])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"READY {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
