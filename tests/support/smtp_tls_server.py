#!/usr/bin/python3
"""An SMTP server with implicit TLS for the tests, on 127.0.0.1.

Usage: smtp_tls_server.py CERT KEY OUTDIR USER PASSWORD
Prints "READY <port>" once it listens. Every delivered message is saved as
OUTDIR/<n>.eml (the bytes as received, dot-stuffing undone) and, parsed by
Python's own email package, as OUTDIR/<n>.json, so the test checks our
encoding against an independent reader.
"""
import asyncio
import json
import os
import ssl
import sys
from email import message_from_bytes, policy

from aiosmtpd.smtp import SMTP, AuthResult

cert, key, outdir, user, password = sys.argv[1:6]
count = 0


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        raw = envelope.original_content
        base = os.path.join(outdir, str(count))
        with open(base + ".eml.part", "wb") as f:
            f.write(raw)
        msg = message_from_bytes(raw, policy=policy.default)
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "charset": msg.get_content_charset(),
            "body": msg.get_content(),
        }
        with open(base + ".json", "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == user.encode() and auth_data.password == password.encode()
    return AuthResult(success=ok)


async def main():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(Handler(), authenticator=authenticate, auth_require_tls=False, hostname="mail.test"),
        host="127.0.0.1", port=0, ssl=context)
    port = server.sockets[0].getsockname()[1]
    print(f"READY {port}", flush=True)
    await server.serve_forever()


asyncio.run(main())
