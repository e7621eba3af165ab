#!/usr/bin/python3
"""Reads one message from stdin with Python's own email package, an
independent reader for the tests, and prints its Subject and From as JSON:
{"subject", "name", "address", "defects"}.

The sender's name is read with the older parser: the newer one keeps the
space between two encoded words of a display name, which RFC 2047 drops.
"""
import json
import sys
from email import message_from_bytes, policy
from email.header import decode_header, make_header
from email.utils import parseaddr

raw = sys.stdin.buffer.read()
message = message_from_bytes(raw, policy=policy.default)
name, address = parseaddr(message_from_bytes(raw, policy=policy.compat32)["From"])
print(json.dumps({
    "subject": str(message["Subject"]),
    "name": str(make_header(decode_header(name))),
    "address": address,
    "defects": len(message["Subject"].defects) + len(message["From"].defects),
}))
