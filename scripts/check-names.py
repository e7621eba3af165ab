#!/usr/bin/env python3
"""Lists names that break the project's naming rule.

The rule:
  1. A domain name (scripts/domain-names.txt holds its words) is used exactly
     as given.
  2. A name built from one keeps that word and takes Qt's English affixes
     only: setPotiz, potizChanged, TestSchvalovani.
  3. Every other name is English: types, functions, members, files, QML ids
     and properties, test support, scripts.

The check splits each name into words (camelCase, snake_case, digits) and
accepts a word that is English (the system's word list, package wamerican),
an accepted technical abbreviation (TECHNICAL below) or a domain word. A name
with any other word is listed.

What is checked:
  - always, the visible surface: file names, type names, the public members,
    properties and signals of our classes, QML file names, ids, properties,
    signals and functions, and everything in tests/support;
  - with --since REV, also every other name (private members, locals,
    parameters) that first appears in lines added since REV, so new code
    follows the rule as it is written.

Names that are not ours are not listed: macros and C constants (ALL_CAPS),
and the C library, C++ library, Qt, GoogleTest and D-Bus names that the test
support calls by their own spelling (LIBRARY_NAMES below).

Usage: scripts/check-names.py [--since REV] [--words] [ROOT]
  --words  print the unknown words with their counts instead of the names.
Exit status 1 when a name is listed.
"""

import argparse
import collections
import os
import re
import subprocess
import sys

WORD_LISTS = ("/usr/share/dict/american-english", "/usr/share/dict/words")

# Abbreviations and technical terms that no dictionary holds. Keep it short:
# a word belongs here when a reader of C++/Qt code knows it on sight.
TECHNICAL = set("""
acl aead api app apps arg args argv async auth autostart backend bool btn buf
bytearray cancellation cb cert certs chacha cmd codec config cpp cstr ctx cwd
dbus dec decl deinit dev dir dirs dns dom env eof errno exe fd fds fs func gcm
gnome gui hkdf hmac html http https ical ics id ids idx imap impl inbox init
ints io iso json jsonl keychain keyring kwin len lhs libical libsodium linux
localhost logind lookup lookups md mcp metadata mime mimedata msg msgs mutex
namespace noop num ok openai os params pcm pid pids pkce png posix ptr pulseaudio
qml qobject qr qrc qrencode qt rfc rhs rx sasl sdp sha simdjson smtp sodium src
ssl stderr stdin stdout str struct svg sysfs tcp tls tmp ts tx txt ucs ui uid
uids uint upower uri url urls usr utc utf uuid vcard vcf vdir wav wayland
websocket ws xcb xdg xkb xml yaml
timeout timeouts workspace realtime endpoint ciphertext plaintext stringify
symlink symlinks enumerator hotkey hotkeys keysym keysyms osascript bubblewrap bwrap
nonce nonces hostname tooltip subprocess utf8 dovecot khal localhost prefs
qcoro qsettings qdbus subclass submenu dialog checkbox combobox unicode
codepoint codepoints lf crlf tray sni stdio deadline resampler resample
redacted backoff subfolder subfolders unpaired scroller integrations inhibitor resync
inhibitors toplevel xid rpc responder pem notifier proc ext maildir keyctl unescape
mivoratest testhex
interop callback overlay git cx checkmark exclamationmark mic puzzlepiece xmark
cha poly awaiter pong ack crypto enum inode cgroup seccomp landlock ruleset
mtime rdata exdata vevent vtodo valarm tzid geocoder nominatim en cs de fr es
ioring uring cq sq nr addr sockaddr fn abi fcntl ioctl syscall syscalls
""".split())

SOURCE_DIRS = ("LintrelShared", "LintrelSharedPlatform", "Mivora", "tests", "bench")
CODE_EXT = (".h", ".cpp", ".qml")

SPLIT = re.compile(r"[A-Z]{2,}s(?![a-z])|[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+")


# Names that belong to the libraries and interfaces the test support calls
# (libc, the C++ library, Qt, GoogleTest, io_uring, the StatusNotifier and
# inhibit D-Bus interfaces): they keep their own spelling.
LIBRARY_NAMES = set("""
AF_INET argc arpa atoi atol cerrno chmod chown chrono chrono_literals cin cmask cmath const constData
constexpr cqe cqes csignal cstdint cstdio cstdlib cstring ctime deque emplace emplace_back endif ext
fabs fflush filesystem fprintf fputs getcwd getenv geteuid getgid getgrgid getline getpwuid getrlimit
getuid gid grp gtest hpp htonl htons ifdef ifndef elif undef inet io_uring_cqe io_uring_sqe iostream malloc memset mkpath
mman mmap msleep netinet nlohmann nodiscard npos nsecsElapsed nullopt nullptr opcode openssl passwd
pollfd pragma printf pw_name pwd qcorotask qgetenv qint64 qputenv qsizetype quint16 quint32 qunsetenv
randombytes_buf rdates res rethrow_exception rfind rlim_cur rlim_t rlimit runtime_error sched sendto
setrlimit setsid setxattr sizeof sqe sqes ssize_t stdexcept strerror strncpy strtol substr sys timespec
typename tzset unistd unregisterObject unregisterService unshare usleep utimensat xattr IniFormat
linkat renameat dirfd readlinkat waitpid strlen pixmap scaledPixmap
Q_CLASSINFO Uninhibit IsStatusNotifierHostRegistered isStatusNotifierHostRegistered
RegisterStatusNotifierHost RegisterStatusNotifierItem RegisteredStatusNotifierItems
registeredStatusNotifierItems StatusNotifierHostRegistered StatusNotifierItemRegistered
StatusNotifierItemUnregistered
""".split())

def words_of(name):
    name = re.sub(r"^[ms]_", "", name)
    out = []
    if re.match(r"Q[A-Z][a-z]|Q[A-Z]{2,}", name):
        return out  # Qt's own class, declared ahead
    for part in re.split(r"[_0-9]+", name):
        out += SPLIT.findall(part)
    return [w[:-1] if re.fullmatch(r"[A-Z]{2,}s", w) else w for w in out]


def load_words(root):
    english = set()
    for path in WORD_LISTS:
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                english.update(w.strip().lower() for w in f)
            break
    else:
        sys.exit("check-names: no English word list; install the package wamerican")
    domain = set()
    with open(os.path.join(root, "scripts", "domain-names.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                domain.add(line.lower())
    return english | TECHNICAL, domain


def strip_code(text):
    """Blanks comments and string literals (keeping line breaks)."""
    def blank(m):
        s = m.group(0)
        if s.startswith(('"', "'")):
            return '""'
        return re.sub(r"[^\n]", " ", s)
    return re.sub(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                  blank, text, flags=re.S)


IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
CPP_KEYWORDS = set("""
alignas alignof and asm auto bool break case catch char class const consteval constexpr constinit
const_cast continue co_await co_return co_yield decltype default delete do double dynamic_cast else
enum explicit export extern false final float for friend goto if inline int long mutable namespace
new noexcept not nullptr operator or override private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct switch template this
throw true try typedef typeid typename union unsigned using virtual void volatile while
Q_OBJECT Q_GADGET Q_PROPERTY Q_SIGNALS Q_SLOTS Q_EMIT Q_ENUM Q_INVOKABLE Q_NAMESPACE signals slots
""".split())


def cpp_surface(path, text):
    """Type names, and public names of classes and structs, in a header."""
    code = strip_code(text)
    found = []
    # Type names anywhere.
    for m in re.finditer(r"\b(?:class|struct|enum\s+class|enum|union)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?[:{;]", code):
        found.append(m.group(1))
    for m in re.finditer(r"\busing\s+([A-Za-z_]\w*)\s*=", code):
        found.append(m.group(1))
    for m in re.finditer(r"\bQ_PROPERTY\(([^)]*)\)", code):
        parts = m.group(1).split()
        for i, p in enumerate(parts):
            if p in ("READ", "WRITE", "NOTIFY", "RESET", "MEMBER", "BINDABLE") and i + 1 < len(parts):
                found.append(parts[i + 1])
        for i, p in enumerate(parts):
            if p in ("READ", "WRITE", "NOTIFY", "MEMBER", "RESET", "CONSTANT", "FINAL", "BINDABLE") and i > 0:
                found.append(parts[i - 1])
                break
    # Public sections of class bodies: walk braces, track access.
    stack = []  # (kind, access) for class/struct bodies, None for other braces
    pending = None
    i = 0
    tokens = re.finditer(r"\b(class|struct|union)\s+(?:[A-Za-z_]\w*\s+)*?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^{;]*)?\{|\{|\}|\b(public|private|protected)\s*(?:Q_SLOTS|slots)?\s*:|\b(Q_SIGNALS|signals)\s*:|;", code)
    last = 0
    for m in tokens:
        segment = code[last:m.start()]
        if stack and stack[-1] is not None and stack[-1][1] == "public" and m.group(0) in (";", "{"):
            found += declared_names(segment + m.group(0))
        last = m.end()
        if m.group(1):
            stack.append((m.group(1), "private" if m.group(1) == "class" else "public"))
        elif m.group(0) == "{":
            stack.append(None)
        elif m.group(0) == "}":
            if stack:
                stack.pop()
        elif m.group(3):
            if stack and stack[-1] is not None:
                stack[-1] = (stack[-1][0], m.group(3))
        elif m.group(4):
            if stack and stack[-1] is not None:
                stack[-1] = (stack[-1][0], "public")
    return found


def declared_names(decl):
    decl = decl.strip()
    if not decl or decl.startswith(("#", "friend", "using", "Q_", "static_assert")):
        return []
    # A function: the name before the first parenthesis.
    m = re.search(r"(~?[A-Za-z_]\w*)\s*\(", decl)
    if m and not re.match(r"^\s*[A-Za-z_:<>\w\s,*&]*\{", decl):
        name = m.group(1)
        if name.startswith("~") or name in CPP_KEYWORDS or name.startswith("Q_") or name == "operator":
            return []
        return [name]
    m = re.search(r"([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?:=[^;{]*|\{[^}]*\}?)?\s*[;{]$", decl)
    if m and m.group(1) not in CPP_KEYWORDS:
        return [m.group(1)]
    return []


def enum_values(text):
    code = strip_code(text)
    out = []
    for m in re.finditer(r"\benum\s+(?:class\s+)?\w+\s*(?::\s*[\w:]+\s*)?\{([^}]*)\}", code):
        for item in m.group(1).split(","):
            n = IDENT.match(item.strip())
            if n:
                out.append(n.group(0))
    return out


def qml_surface(text):
    code = strip_code(text)
    found = []
    found += re.findall(r"\bid\s*:\s*([A-Za-z_]\w*)", code)
    found += re.findall(r"\bproperty\s+[\w.<>]+\s+([A-Za-z_]\w*)", code)
    found += re.findall(r"\b(?:readonly|required|default)\s+property\s+[\w.<>]+\s+([A-Za-z_]\w*)", code)
    found += re.findall(r"\bsignal\s+([A-Za-z_]\w*)", code)
    found += re.findall(r"\bfunction\s+([A-Za-z_]\w*)", code)
    return found


def all_names(text):
    return set(IDENT.findall(strip_code(text)))


def git(root, *args):
    return subprocess.run(["git", "-C", root, *args], check=True, capture_output=True, text=True).stdout


def main():
    ap = argparse.ArgumentParser(description="List names that break the naming rule.")
    ap.add_argument("--since", help="also check every name first added since this revision")
    ap.add_argument("--words", action="store_true", help="print unknown words with counts")
    ap.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    known, domain = load_words(root)

    def bad_words(name):
        return [w for w in words_of(name) if w.lower() not in known and w.lower() not in domain]

    listed = collections.OrderedDict()  # name -> set of places

    def note(name, place):
        if not name or name in LIBRARY_NAMES or re.fullmatch(r"_*[A-Z0-9_]+", name):
            return
        if bad_words(name):
            listed.setdefault(name, set()).add(place)

    files = git(root, "ls-files", "--", *SOURCE_DIRS).split("\n")
    files = [f for f in files if f and os.path.exists(os.path.join(root, f))]
    for rel in files:
        base = os.path.basename(rel)
        stem = base.split(".", 1)[0]
        if rel.endswith(CODE_EXT) or "/fixtures/" not in rel:
            if not rel.startswith("tests/fixtures/"):
                note(stem, rel)
        if not rel.endswith(CODE_EXT):
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if rel.endswith(".qml"):
            for n in qml_surface(text):
                note(n, rel)
        elif rel.startswith("tests/support/"):
            for n in all_names(text):
                note(n, rel)
        elif rel.endswith(".h"):
            for n in cpp_surface(rel, text) + enum_values(text):
                note(n, rel)

    if args.since:
        before = set()
        for rel in git(root, "ls-tree", "-r", "--name-only", args.since, "--", *SOURCE_DIRS).split("\n"):
            if rel.endswith(CODE_EXT):
                try:
                    before |= all_names(git(root, "show", f"{args.since}:{rel}"))
                except subprocess.CalledProcessError:
                    pass
        diff = git(root, "diff", "-U0", args.since, "--", *SOURCE_DIRS)
        current = None
        for line in diff.split("\n"):
            if line.startswith("+++ "):
                current = line[6:] if line.startswith("+++ b/") else None
            elif line.startswith("+") and current and current.endswith(CODE_EXT):
                for n in all_names(line[1:]):
                    if n not in before:
                        note(n, current)

    if args.words:
        counts = collections.Counter(w.lower() for n in listed for w in bad_words(n))
        for w, c in counts.most_common():
            print(f"{c:5d} {w}")
    else:
        for name, places in listed.items():
            print(f"{name}\t{' '.join(bad_words(name))}\t{' '.join(sorted(places))}")
    if listed:
        print(f"check-names: {len(listed)} names break the naming rule", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
