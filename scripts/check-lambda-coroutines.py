#!/usr/bin/env python3
"""Finds lambda coroutines that capture. clang-tidy 16 has no
cppcoreguidelines-avoid-capturing-lambda-coroutines (it came with 17), so
this stands in for it: a lambda whose capture list is not empty and whose
own body (nested lambdas left out) uses co_await, co_return or co_yield.
A coroutine lambda's captures live in the lambda object, not in the
coroutine frame, and are gone once the lambda is destroyed while the
coroutine is suspended; pass them as parameters instead."""
import re
import sys

CO = re.compile(r"\bco_(await|return|yield)\b")
# A lambda introducer followed by a parameter list (or directly a body).
INTRO = re.compile(r"\[([^\[\]]*)\]\s*(\([^()]*(?:\([^()]*\)[^()]*)*\))?\s*(mutable\s*)?(->\s*[^{;]*?)?\{")


def strip(text):
    """Blanks comments and string literals, keeping offsets and newlines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def body_end(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text)


def own_body(text, start, end):
    """The body without the bodies of the lambdas nested in it."""
    body = text[start + 1:end]
    for m in reversed(list(INTRO.finditer(body))):
        inner_end = body_end(body, m.end() - 1)
        body = body[:m.end()] + " " * (inner_end - m.end()) + body[inner_end:]
    return body


def main(paths):
    found = 0
    for path in paths:
        text = strip(open(path, encoding="utf-8").read())
        for m in INTRO.finditer(text):
            captures = m.group(1).strip()
            # Subscripts and attributes ([[nodiscard]]) are not lambdas.
            if not captures or text[m.start() - 1:m.start()] == "[":
                continue
            before = text[:m.start()].rstrip()
            if before and (before[-1].isalnum() or before[-1] in ")]_"):
                continue
            end = body_end(text, m.end() - 1)
            if CO.search(own_body(text, m.end() - 1, end)):
                line = text.count("\n", 0, m.start()) + 1
                print(f"{path}:{line}: lambda coroutine captures [{captures}]; pass them as parameters")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
