#!/usr/bin/env python3
"""Lists names that break the project's naming rule.

The rule:
  1. A domain name (scripts/domain-names.txt lists them, whole) is used
     exactly as given.
  2. A name built from one keeps it whole and adds English words before or
     after it only: setPotiz, potizChanged, m_potiz, TestSchvalovani (the
     first letter may change case: potiz, Potiz).
  3. Every other name is English: types, functions, members, files, QML ids
     and properties, test support, scripts.

The check splits a name into words (camelCase, snake_case, digits). A word is
English when the system's word list (package wamerican) or TECHNICAL below
holds it. A name passes when all its words are English, or when its words
that are not English all lie inside one listed domain name and every other
word is English. A new mix of listed names (potizParovani) or a listed name
with a word that is not English (potizZmena) is listed. The word list also
holds short Czech words (nova, pod, pro, dat, over: CZECH_WORDS below); in a
name that has a word that is not English they count as Czech too, so
slozkaPro and NovaZprava are listed while novaStar and takeOver pass.

What is checked (the source folders are walked, so a file not yet added to
git counts too; build folders and hidden folders are skipped):
  - always, the visible surface: file and folder names; type names (class,
    struct, enum, using) in headers and in .cpp files; enum values in
    headers; in headers the public members of our classes (std::function
    members included), and the free functions and variables declared at
    namespace scope; in headers and .cpp files every Q_PROPERTY,
    Q_INVOKABLE, Q_SCRIPTABLE, Q_SIGNAL and Q_SLOT declaration, signals and
    slots (private Q_SLOTS too), and the names QML sees (context properties,
    registered types); QML and JavaScript file names, ids, properties,
    signals, functions, enums and inline components; and everything in
    tests/support;
  - with --since REV, also every other name (private members, locals,
    parameters) added since REV, so new code follows the rule as it is
    written: a name REV held nowhere, and a name declared at a new place.
    That is a declaration in lines changed since REV (against the file or
    the file it was moved from) that the same changed lines did not declare
    before: an old local declared again in new code (jeden in another file,
    a second smazKlic beside the first, one renamed at its old place and
    declared anew elsewhere in the same file) is listed; an old declaration
    in a line edited in place, a new use of an old name and a library name
    called in one more place (closedir) are not.

Names that are not ours are not listed: macros and C constants (ALL_CAPS),
and the C library, C++ library, Qt, GoogleTest and D-Bus names that the test
support calls by their own spelling (LIBRARY_NAMES below).

Usage: scripts/check-names.py [--since REV] [--words] [ROOT]
  --words  print the words that are neither English nor inside a listed
           name, with their counts, instead of the names.
Exit status 1 when a name is listed, 2 when REV is not in the clone.
"""

import argparse
import collections
import difflib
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
qml qobject qr qrc qrencode qt rfc rhs rx sasl sdp sha simdjson smtp sodium src toml
ssl stderr stdin stdout str struct svg sysfs tcp tls tmp ts tx txt ucs ui uid
uids uint upower uri url urls usr utc utf uuid vcard vcf vdir wav wayland
websocket ws xcb xdg xkb xml yaml
timeout timeouts workspace realtime endpoint ciphertext plaintext stringify
symlink symlinks enumerator hotkey hotkeys keysym keysyms osascript bubblewrap bwrap
nonce nonces hostname tooltip subprocess utf8 dovecot khal localhost prefs
qcoro qsettings qdbus subclass submenu dialog checkbox combobox unicode
codepoint codepoints lf crlf tray sni stdio deadline resampler resample
redact redacted backoff subfolder subfolders unpaired scroller integrations inhibitor resync
inhibitors toplevel xid rpc responder pem notifier proc ext maildir keyctl unescape
mivoratest testhex
interop callback overlay git cx checkmark exclamationmark mic puzzlepiece xmark
cha poly awaiter pong ack crypto enum inode cgroup seccomp landlock ruleset
grapheme graphemes attr charset hostnamed resumer renderer argb xembed
lc libsecret qvariant midlight popup rect readably vous
mtime rdata exdata vevent vtodo valarm tzid geocoder nominatim en cs de fr es
ioring uring cq sq nr addr sockaddr fn abi fcntl ioctl syscall syscalls
pos ini runtime rgb luminance ino bpf kb chooser
""".split())

# Short Czech words that the English word list also holds. Alone or among
# English words they are English (novaStar, takeOver, proMode); in a name that
# has a word that is not English they are read as Czech, so they must lie
# inside the listed name with it (identitaNeboNova) or the name is listed
# (NovaUdalost, slozkaDat, overZapis, otevritPod).
CZECH_WORDS = set("""
nova over dat pod pro do od po na ma se k s v z o u dale dole ted pet male ale tam bud co mas ne ani
mit den mi mu ti ni pres
""".split())

SOURCE_DIRS = ("LintrelShared", "LintrelSharedPlatform", "Mivora", "tests", "bench")
CODE_EXT = (".h", ".cpp", ".qml", ".js")

SPLIT = re.compile(r"[A-Z]{2,}s(?![a-z])|[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+")


# Names that belong to the libraries and interfaces the test support calls
# (libc, the C++ library, Qt, GoogleTest, io_uring, libsodium, the
# StatusNotifier and inhibit D-Bus interfaces): they keep their own spelling.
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
readlink st_nlink
pread pwrite ptrace __NR_ptrace process_vm_readv process_vm_writev __NR_process_vm_writev iovec uio
fopen fclose fgets sscanf strcmp strncmp strtoul opendir readdir closedir dirent __aarch64__
linkat renameat dirfd readlinkat waitpid strlen pixmap scaledPixmap statfs inotify_rm_watch
SYS_clone SYS_getpid SYS_pidfd_open SYS_fsync SYS_fdatasync SYS_rename SYS_renameat SYS_renameat2 SYS_seccomp environ execve getppid sigaddset sigprocmask sigset_t sigwaitinfo
strcat strrchr const_iterator dup futimens symlinkat climits ostream inplace_merge jthread
ru_utime ru_stime tv_usec sysconf envp uintptr_t
qintptr Format_RGB32 qFromBigEndian Resize xcb_reparent_window xcb_unmap_window GetParam focusable ImhSensitiveData ImhNoPredictiveText ImhNoAutoUppercase
endl umount2 ftruncate fallocate sendfile loff_t memcmp statvfs statx stx_attributes stx_attributes_mask f_bavail f_bfree f_favail f_blocks f_files
Q_CLASSINFO Uninhibit IsStatusNotifierHostRegistered isStatusNotifierHostRegistered
RegisterStatusNotifierHost RegisterStatusNotifierItem RegisteredStatusNotifierItems
registeredStatusNotifierItems StatusNotifierHostRegistered StatusNotifierItemRegistered
StatusNotifierItemUnregistered
crypto_secretbox_easy crypto_secretbox_open_easy crypto_secretbox_keygen crypto_secretbox_KEYBYTES
crypto_secretbox_MACBYTES crypto_secretbox_NONCEBYTES
eventfd memchr revents dup2 tv_nsec clock_gettime
mkdir rmdir joinable makedev sysmacros stx_btime stx_ctime stx_mtime stx_dev_major stx_dev_minor stx_ino stx_mask
stx_mode stx_nlink stx_size
scrollToSubstring
""".split())


def word_spans(name):
    """The words of a name as (word, start, end) in the name without its
    m_/s_ prefix, and that bare name. Qt's own classes have no words."""
    bare = re.sub(r"^[ms]_", "", name)
    if re.match(r"Q[A-Z][a-z]|Q[A-Z]{2,}", bare):
        return [], bare  # Qt's own class, declared ahead
    out = []
    for part in re.finditer(r"[^_0-9]+", bare):
        for m in SPLIT.finditer(part.group(0)):
            w = m.group(0)
            if re.fullmatch(r"[A-Z]{2,}s", w):
                w = w[:-1]
            out.append((w, part.start() + m.start(), part.start() + m.end()))
    return out, bare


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
                domain.add(line)
    return english | TECHNICAL, domain


class Rule:
    def __init__(self, known, domain):
        self.known = known
        self.domain = domain

    def english(self, word):
        # The dictionary holds plurals; TECHNICAL holds the singular only.
        return word in self.known or (word.endswith("s") and word[:-1] in TECHNICAL)

    def listed(self, text):
        return text in self.domain or (text[:1].swapcase() + text[1:]) in self.domain

    def bad_words(self, name):
        """The words that keep a name from passing; empty when it passes."""
        spans, bare = word_spans(name)
        unknown = [i for i, (w, _, _) in enumerate(spans) if not self.english(w.lower())]
        if not unknown:
            return []
        unknown = [i for i, (w, _, _) in enumerate(spans) if i in unknown or w.lower() in CZECH_WORDS]
        first, last = unknown[0], unknown[-1]
        # One listed name must hold every word that is not English.
        for i in range(first + 1):
            for j in range(last, len(spans)):
                if self.listed(bare[spans[i][1]:spans[j][2]]):
                    return []
        return [spans[i][0] for i in unknown]


def blank(s):
    return re.sub(r"[^\n]", " ", s)


def strip_code(text, keep_strings=False):
    """Blanks comments and, unless keep_strings, string literals (keeping
    line breaks)."""
    def repl(m):
        s = m.group(0)
        if keep_strings and not s.startswith("/"):
            return s
        if s.startswith(('"', "'")):
            return '""'
        return blank(s)
    return re.sub(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                  repl, text, flags=re.S)


def strip_preprocessor(code):
    """Blanks preprocessor lines (with their continuations)."""
    return re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: blank(m.group(0)), code, flags=re.M)


def strip_templates(code):
    """Drops template argument lists, innermost first:
    std::function<void(int)> onDone -> std::function onDone."""
    pattern = re.compile(r"\b((?!operator\b)[A-Za-z_]\w*)\s*<[^<>;{}]*>")
    while True:
        new = pattern.sub(r"\1", code)
        if new == code:
            return code
        code = new


# An identifier, not the tail of a number (0xee).
IDENT = re.compile(r"(?<![0-9A-Za-z_])[A-Za-z_][A-Za-z0-9_]*")
CPP_KEYWORDS = set("""
alignas alignof and asm auto bool break case catch char class const consteval constexpr constinit
const_cast continue co_await co_return co_yield decltype default delete do double dynamic_cast else
enum explicit export extern false final float for friend goto if inline int long mutable namespace
new noexcept not nullptr operator or override private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct switch template this
throw true try typedef typeid typename union unsigned using virtual void volatile while
Q_OBJECT Q_GADGET Q_PROPERTY Q_SIGNALS Q_SLOTS Q_EMIT Q_ENUM Q_INVOKABLE Q_NAMESPACE signals slots
""".split())

# A leading macro (Q_OBJECT, Q_INVOKABLE, Q_PROPERTY(...), an export macro)
# or attribute, dropped before a declaration is read.
LEADING_MACRO = re.compile(r"\s*(?:[A-Z][A-Z0-9_]*\b\s*(?:\((?:[^()]|\([^()]*\))*\))?|\[\[[^\]]*\]\])")


def type_names(code):
    found = []
    for m in re.finditer(r"\b(?:class|struct|enum\s+class|enum\s+struct|enum|union)\s+(?:\[\[[^\]]*\]\]\s*)?"
                         r"([A-Za-z_]\w*)\s*(?:final\s*)?[:{;]", code):
        found.append(m.group(1))
    for m in re.finditer(r"\busing\s+([A-Za-z_]\w*)\s*=", code):
        found.append(m.group(1))
    # A namespace names a group of functions the way a class does.
    for m in re.finditer(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{", code):
        found.extend(m.group(1).split("::"))
    for m in re.finditer(r"\btypedef\b[^;{}]*?([A-Za-z_]\w*)\s*;", code):
        found.append(m.group(1))
    return found


def cpp_code(text):
    return strip_templates(strip_preprocessor(strip_code(text)))


def cpp_surface(text, meta_only=False):
    """Type names, the public names of classes and structs, the Qt meta
    declarations (signals, slots of any access, Q_INVOKABLE, Q_PROPERTY) and
    the names at namespace scope, in a header; with meta_only (a .cpp file)
    the type names and the Qt meta declarations only."""
    code = cpp_code(text)
    found = type_names(code) + qml_exposed(text)
    for m in re.finditer(r"\bQ_PROPERTY\(([^)]*)\)", code):
        parts = m.group(1).split()
        for i, p in enumerate(parts):
            if p in ("READ", "WRITE", "NOTIFY", "RESET", "MEMBER", "BINDABLE") and i + 1 < len(parts):
                found.append(parts[i + 1])
        for i, p in enumerate(parts):
            if p in ("READ", "WRITE", "NOTIFY", "MEMBER", "RESET", "CONSTANT", "FINAL", "BINDABLE") and i > 0:
                found.append(parts[i - 1].lstrip("*&"))
                break
    # Walk braces, tracking what each one opens and the access in force.
    # Entries: ("namespace", "public"), ("class"/"struct"/"union", access),
    # or None for any other brace (function bodies, enums, initializers).
    stack = []
    tokens = re.finditer(
        r"\b(class|struct|union)\s+(?:[A-Za-z_]\w*\s+)*?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^{;]*)?\{"
        r"|\b(namespace)\b\s*(?:[A-Za-z_][\w:]*\s*)?\{|\bextern\s*\"\"\s*\{"
        r"|\{|\}|\b(public|private|protected)\s*(Q_SLOTS|slots)?\s*:|\b(Q_SIGNALS|signals)\s*:|;", code)
    last = 0
    for m in tokens:
        segment = code[last:m.start()]
        last = m.end()
        top = stack[-1] if stack else ("namespace", "public")
        if m.group(0) in (";", "{") and top is not None:
            names = declared_names(segment + m.group(0))
            if (top[1] == "meta" or (top[1] == "public" and not meta_only)
                    or re.match(r"\s*Q_(?:INVOKABLE|SCRIPTABLE|SIGNAL|SLOT)\b", segment)):
                found += names
        if m.group(1):
            stack.append((m.group(1), "private" if m.group(1) == "class" else "public"))
        elif m.group(3) or m.group(0).startswith("extern"):
            stack.append(("namespace", "public"))
        elif m.group(0) == "{":
            stack.append(None)
        elif m.group(0) == "}":
            if stack:
                stack.pop()
        elif m.group(4):
            # Slots are called by name over the meta-object (QML, D-Bus,
            # queued connections), whatever their C++ access.
            if stack and stack[-1] is not None:
                stack[-1] = (stack[-1][0], "meta" if m.group(5) else m.group(4))
        elif m.group(6):
            if stack and stack[-1] is not None:
                stack[-1] = (stack[-1][0], "meta")
    return found


def declared_names(decl):
    """The name a declaration (ending in ; or {) declares, if any."""
    while True:
        m = LEADING_MACRO.match(decl)
        if not m or not m.group(0).strip():
            break
        decl = decl[m.end():]
    decl = re.sub(r"^\s*template\b\s*", "", decl).strip()
    if not decl or re.match(r"(friend|using|static_assert|typedef|enum|class|struct|union|namespace)\b", decl):
        return []
    eq = decl.find("=")
    # A function: the name before the first parenthesis, unless an
    # initializer comes first (int x = f();).
    m = re.search(r"(~?[A-Za-z_]\w*)\s*\(", decl)
    if m and (eq < 0 or m.start() < eq) and not re.match(r"^[\w\s:*&]*\{", decl):
        name = m.group(1)
        if name.startswith("~") or name in CPP_KEYWORDS or name.startswith("Q_"):
            return []
        return [name]
    head = decl[:eq] if eq >= 0 else decl
    m = re.search(r"([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?:\{[^}]*\}?)?\s*[;{]?\s*$", head)
    if m and m.group(1) not in CPP_KEYWORDS:
        return [m.group(1)]
    return []


# The names QML code sees: context properties (setContextProperty("Window",
# ...)), types registered by hand (qmlRegisterType<T>(uri, 1, 0, "Name")) and
# QML_NAMED_ELEMENT(Name).
QML_EXPOSED = re.compile(
    r"\bsetContextProperty\s*\(\s*(?:\w+\s*\(\s*)?u?\"([A-Za-z_]\w*)\""
    r"|\bqmlRegister\w*\s*(?:<[^;(]*>)?\s*\([^;]*?\b\d+\s*,\s*\d+\s*,\s*(?:\w+\s*\(\s*)?u?\"([A-Za-z_]\w*)\""
    r"|\bQML_NAMED_ELEMENT\s*\(\s*([A-Za-z_]\w*)\s*\)")


def qml_exposed(text):
    return [next(g for g in m.groups() if g) for m in QML_EXPOSED.finditer(strip_code(text, keep_strings=True))]


def enum_values(text):
    code = strip_code(text)
    out = []
    for m in re.finditer(r"\benum\s+(?:class\s+|struct\s+)?\w+\s*(?::\s*[\w:]+\s*)?\{([^}]*)\}", code):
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
    found += re.findall(r"\bsignal\s+([A-Za-z_]\w*)", code)
    found += re.findall(r"\bfunction\s+([A-Za-z_]\w*)", code)
    found += re.findall(r"^\s*component\s+([A-Za-z_]\w*)\s*:", code, flags=re.M)
    for m in re.finditer(r"^\s*enum\s+([A-Za-z_]\w*)\s*\{([^}]*)\}", code, flags=re.M):
        found.append(m.group(1))
        found += re.findall(r"([A-Za-z_]\w*)\s*(?:=[^,]*)?(?:,|$)", m.group(2))
    return found


def all_names(text):
    return set(IDENT.findall(strip_code(text)))


# A name where code declares it: after a type (a word, or a template's ">",
# with spaces, "*" or "&" between) and before what may follow a declared
# name. Library names our code only calls or uses (closedir, as_const) are
# not declared in it; locals, parameters and members are.
DECLARED = re.compile(r"(?:\b([A-Za-z_]\w*)|>)[\s*&]+([A-Za-z_]\w*)\s*(?=[=;,)\[{(:])")
NOT_A_TYPE = CPP_KEYWORDS - {"auto", "bool", "char", "double", "float", "int", "long", "short", "signed",
                             "unsigned", "void", "const", "volatile", "constexpr", "static", "mutable",
                             "inline", "struct", "class", "enum", "union"} | {"in", "of", "emit"}


def declarations_by_line(text):
    """The names the code declares (locals, parameters, members, functions,
    types), each with the index of the line it is on."""
    code = strip_code(text)  # keeps the line breaks where they were
    return [(code.count("\n", 0, m.start(2)), m.group(2)) for m in DECLARED.finditer(code)
            if m.group(2) not in CPP_KEYWORDS and (m.group(1) or ">") not in NOT_A_TYPE]


def declared_at_new_places(old, new):
    """The names `new` declares at a place `old` did not: in a run of
    changed lines, a name declared more often than in the lines it
    replaced. A count over the whole file would miss a name renamed at its
    old place and declared anew elsewhere in the same change."""
    old_lines, new_lines = old.splitlines(), new.splitlines()
    if old_lines == new_lines:
        return set()
    old_at = collections.defaultdict(collections.Counter)
    for line, name in declarations_by_line(old):
        old_at[line][name] += 1
    new_at = collections.defaultdict(collections.Counter)
    for line, name in declarations_by_line(new):
        new_at[line][name] += 1
    found = set()
    matcher = difflib.SequenceMatcher(None, old_lines, new_lines, autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            continue
        before = sum((old_at[i] for i in range(i1, i2) if i in old_at), collections.Counter())
        after = sum((new_at[j] for j in range(j1, j2) if j in new_at), collections.Counter())
        found.update(name for name, count in after.items() if count > before[name])
    return found


def source_files(root):
    """Every file under the source folders, tracked by git or not."""
    out = []
    for top in SOURCE_DIRS:
        for directory, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            for name in sorted(files):
                out.append(os.path.relpath(os.path.join(directory, name), root))
    return out


def source_folders(root):
    """Every folder under the source folders, the source folders left out."""
    out = []
    for top in SOURCE_DIRS:
        for directory, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            out += [os.path.relpath(os.path.join(directory, d), root) for d in dirs]
    return out


def git(root, *args, stdin=None):
    return subprocess.run(["git", "-C", root, *args], check=True, capture_output=True, text=True,
                          input=stdin).stdout


def names_at(root, rev):
    """Every name in the code files at revision rev; the text of each file
    there; and the path each file of the tree had there (git's rename
    detection), so that a moved file is compared with what it was."""
    check = subprocess.run(["git", "-C", root, "rev-parse", "--verify", "--quiet", f"{rev}^{{commit}}"],
                           capture_output=True, text=True)
    if check.returncode != 0:
        shallow = subprocess.run(["git", "-C", root, "rev-parse", "--is-shallow-repository"],
                                 capture_output=True, text=True).stdout.strip() == "true"
        hint = " (this clone is shallow: fetch it, e.g. git fetch --unshallow)" if shallow else ""
        print(f"check-names: revision {rev} is not in this clone{hint}", file=sys.stderr)
        sys.exit(2)
    listing = git(root, "ls-tree", "-r", rev, "--", *SOURCE_DIRS)
    files = [(line.split("\t", 1)[1], line.split()[2]) for line in listing.splitlines()
             if line.split("\t", 1)[-1].endswith(CODE_EXT) and line.split()[1] == "blob"]
    out = subprocess.run(["git", "-C", root, "cat-file", "--batch"], check=True, capture_output=True,
                         input="\n".join(blob for _, blob in files).encode() + b"\n").stdout
    texts = {}
    pos = 0
    for path, _ in files:
        header_end = out.index(b"\n", pos)
        size = int(out[pos:header_end].split()[2])
        texts[path] = out[header_end + 1:header_end + 1 + size].decode("utf-8", "replace")
        pos = header_end + 1 + size + 1
    # Tracked files moved since rev (a file git does not know yet is new).
    moved = {}
    diff = git(root, "diff", "-M", "--name-status", "-z", rev, "--", *SOURCE_DIRS).split("\0")
    i = 0
    while i < len(diff) - 1:
        status = diff[i]
        if status.startswith(("R", "C")):
            moved[diff[i + 2]] = diff[i + 1]
            i += 3
        else:
            i += 2
    names = set().union(*(all_names(text) for text in texts.values()))
    return names, texts, moved


def main():
    ap = argparse.ArgumentParser(description="List names that break the naming rule.")
    ap.add_argument("--since", help="also check every name first added since this revision")
    ap.add_argument("--words", action="store_true", help="print unknown words with counts")
    ap.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    rule = Rule(*load_words(root))
    before, text_before, moved = names_at(root, args.since) if args.since else (None, {}, {})

    listed = collections.OrderedDict()  # name -> set of places

    def note(name, place):
        if not name or name in LIBRARY_NAMES or re.fullmatch(r"_*[A-Z0-9_]+", name):
            return
        if rule.bad_words(name):
            listed.setdefault(name, set()).add(place)

    for rel in source_folders(root):
        if not rel.startswith("tests/fixtures/"):
            note(os.path.basename(rel), rel + "/")

    for rel in source_files(root):
        stem = os.path.basename(rel).split(".", 1)[0]
        if not rel.startswith("tests/fixtures/"):
            note(stem, rel)
        if not rel.endswith(CODE_EXT):
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if rel.endswith((".qml", ".js")):
            names = qml_surface(text)
        elif rel.startswith("tests/support/"):
            names = all_names(text)
        elif rel.endswith(".h"):
            names = cpp_surface(text) + enum_values(text)
        else:
            names = cpp_surface(text, meta_only=True)
        if before is not None:
            # A name new to the tree, or declared at a new place: in lines
            # changed since the revision, against this file (or the file it
            # was moved from) as it was there.
            was = text_before.get(moved.get(rel, rel), "")
            names = list(names) + sorted(all_names(text) - before) + sorted(declared_at_new_places(was, text))
        for n in names:
            note(n, rel)

    if args.words:
        counts = collections.Counter(w.lower() for n in listed for w in rule.bad_words(n))
        for w, c in counts.most_common():
            print(f"{c:5d} {w}")
    else:
        for name, places in listed.items():
            print(f"{name}\t{' '.join(rule.bad_words(name))}\t{' '.join(sorted(places))}")
    if listed:
        print(f"check-names: {len(listed)} names break the naming rule", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
