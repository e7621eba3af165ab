#!/usr/bin/python3
"""The same IMAP conversation as the direct mail road's listing, by imaplib:
LOGIN, SELECT INBOX, UID SEARCH UNSEEN, UID FETCH of the 200 newest UIDs'
FROM/SUBJECT/DATE headers and flags, LOGOUT.

Usage: imap_newest.py PORT CAFILE USER PASSWORD ITERATIONS
Prints JSON: seconds per iteration, base and peak resident memory (KiB).
"""
import imaplib
import json
import resource
import ssl
import sys
import time

port, cafile, user, password, iterations = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
context = ssl.create_default_context(cafile=cafile)
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def once():
    imap = imaplib.IMAP4_SSL("localhost", int(port), ssl_context=context)
    imap._encoding = "utf-8"
    imap.login(user, password)
    imap.select("INBOX")
    _, data = imap.uid("SEARCH", "UNSEEN")
    uids = data[0].split()[::-1][:200]
    _, fetched = imap.uid("FETCH", b",".join(uids).decode(), "(UID FLAGS BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])")
    imap.logout()
    return len(fetched)


once()
start = time.perf_counter()
for _ in range(iterations):
    once()
elapsed = (time.perf_counter() - start) / iterations
print(json.dumps({"seconds": elapsed, "base_kib": base, "peak_kib": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}))
