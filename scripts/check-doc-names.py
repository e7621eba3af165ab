#!/usr/bin/env python3
"""Lists the names and paths the guides cite in backticks that the tree lacks.

CONTRIBUTING.md and README.md are the newcomer's map; a name they cite that
no longer exists sends the reader looking for nothing. Every backticked span
(and every qualified name in a fenced C++ block) is read as:

  - a file or folder path (it has a "/" or ends in a source file's
    extension): it must be a file or folder of the tree, relative to the
    root or as the tail of a path in it (`relay/RelayLink.cpp`); a
    `<placeholder>` matches any part of one name. A path whose first part
    the tree does not have (a dotfile in the home, `.ssh/`) only has to be
    spelled somewhere in the sources, the way the code spells the paths it
    guards;
  - a code name (`Companion`, `Class::member`, `Outer::Inner::member`,
    `call()`, `object.call()`): each name must be a whole word of the code,
    a member must be written as `Class::member` in the code or be declared
    in the body of `Class` or of a class it derives from (or, for
    `object.call()`, of the class `object` is declared with); a word that
    only stands elsewhere in the class's file, in another class defined
    there, does not count;
  - any other word (a settings key, a tool name, a package, `NAME=value`
    by its name): it must be spelled somewhere in the sources.

Outside things are skipped by rule, so the list of exceptions (OUTSIDE)
stays short: spans with spaces (commands with their arguments; only the
paths and qualified names in them are read), options (`--voice`),
addresses (`https://...`), paths in the build folder, the home, the system,
an environment variable or the install prefix (`build/`, `~/.config`,
`/usr`, `$XDG_DATA_HOME/...`, `share/...`), ALL_CAPS names (environment
variables, other than our own MIVORA_ ones), Qt names (Q and a capital) and
std:: names.

The sources are the tracked and new files of the tree, without the guides
themselves (*.md) and the word lists (*.txt other than CMakeLists.txt); code
words come from the code files only, never from texts or translations.

Usage: scripts/check-doc-names.py [--root ROOT] [FILE...]
  FILE defaults to CONTRIBUTING.md and README.md under ROOT.
Exit status 1 when a name or path is listed, each as FILE:LINE: `span`: why.
"""

import argparse
import fnmatch
import os
import re
import subprocess
import sys

# Outside names that the rules above do not skip and the sources never
# spell, as the guides write them, each with a comment saying what it names.
# None today: a command, package or setting the guides cite is one the code
# runs, installs or reads.
OUTSIDE: set[str] = set()

OUTSIDE_PREFIXES = ("build", "~", "/", "$", "@", "bin/", "share/")
SOURCE_EXTENSIONS = (
    ".h", ".cpp", ".c", ".py", ".sh", ".qml", ".js", ".cmake", ".json", ".ts", ".svg", ".desktop",
    ".in", ".qrc", ".ini", ".md", ".txt", ".ics", ".vcf",
)
# A bare file name with one of these must be a file of the tree; others
# (`.desktop`, `.json`, ...) may also be names the code spells.
CODE_EXTENSIONS = (".h", ".cpp", ".c", ".py", ".sh", ".qml", ".js", ".cmake")
CPP_KEYWORDS = {
    "auto", "bool", "char", "class", "co_await", "co_return", "const", "double", "false", "int",
    "new", "nullptr", "override", "private", "protected", "public", "return", "struct",
    "template", "this", "true", "typename", "void",
}

# Comments, string and character literals, blanked before a class body is read.
NOT_CODE = re.compile(rb'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])\'', re.S)
SPAN = re.compile(r"(?<!`)`([^`\n]+)`(?!`)")
FENCE = re.compile(r"^```(\w*)\s*$")
QUALIFIED = re.compile(r"\b[A-Za-z_]\w*(?:::[A-Za-z_]\w*)+")
CODE_NAME = re.compile(r"^~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*(?:\(.*\)|\{.*\})?$")
EXPRESSION = re.compile(r"[\w.:~]*[({].*")
# Every byte that cannot be part of an identifier becomes a separator.
NOT_WORD = bytes(b if chr(b).isascii() and (chr(b).isalnum() or b == ord("_")) else ord(" ")
                 for b in range(256))


def tree_files(root):
    """The tree's files: git's tracked and new ones, or a walk outside a repository."""
    try:
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode("utf-8", "replace").split("\0")
    except (OSError, subprocess.CalledProcessError):
        listed = []
        for directory, folders, names in os.walk(root):
            folders[:] = [f for f in folders if f != ".git" and not f.startswith("build")]
            listed += [os.path.relpath(os.path.join(directory, n), root) for n in names]
    return sorted(f for f in set(listed) if f and os.path.isfile(os.path.join(root, f)))


def boundaries(text, needle):
    """Whether `needle` stands in `text` as whole words."""
    start = text.find(needle)
    while start >= 0:
        end = start + len(needle)
        if (start == 0 or NOT_WORD[text[start - 1]] == 32) and (end == len(text) or NOT_WORD[text[end]] == 32):
            return True
        start = text.find(needle, start + 1)
    return False


class Tree:
    def __init__(self, root):
        self.files = tree_files(root)
        self.paths = set(self.files)
        for f in self.files:
            parts = f.split("/")
            self.paths.update("/".join(parts[:i]) for i in range(1, len(parts)))
        self.top = {p.split("/")[0] for p in self.paths}
        self.folders = {os.path.basename(p) for p in self.paths if p not in self.files}
        texts, self.code = [], {}
        for f in self.files:
            name = os.path.basename(f)
            if f.endswith(".md") or (f.endswith(".txt") and name != "CMakeLists.txt"):
                continue
            try:
                with open(os.path.join(root, f), "rb") as stream:
                    data = stream.read()
            except OSError:
                continue
            if b"\0" in data:
                continue
            texts.append(data)
            if f.endswith(CODE_EXTENSIONS) or name == "CMakeLists.txt":
                self.code[f] = data
        self.text = b"\n".join(texts)
        self.words = set(b"\n".join(self.code.values()).translate(NOT_WORD).split())
        self._definers = {}
        self._bodies = {}
        self._plain = {}

    def has_path(self, path):
        path = path.rstrip("/")
        if "<" in path:
            pattern = re.sub(r"<[^>]*>", "*", path)
            return any(fnmatch.fnmatchcase(p, pattern) or fnmatch.fnmatchcase(p, "*/" + pattern)
                       for p in self.paths)
        tail = "/" + path
        return path in self.paths or any(p.endswith(tail) for p in self.paths)

    def has_word(self, word):
        return word.encode() in self.words

    def spelled(self, text):
        return text.encode() in self.text

    def definers(self, owner):
        """The code files that define the class, struct, enum or namespace `owner`."""
        if owner not in self._definers:
            definition = re.compile(
                rb"\b(?:class|struct|union|namespace|enum(?:[ \t]+class|[ \t]+struct)?)[ \t]+(?:\[\[[^\]]*\]\][ \t]*)?"
                rb"(?:\w+::)*" + re.escape(owner.encode()) + rb"\b(?!\s*[;,>=])")
            needle = owner.encode()
            self._definers[owner] = [data for data in self.code.values()
                                     if needle in data and definition.search(data)]
        return self._definers[owner]

    def plain(self, path):
        """A code file with its comments and literals blanked."""
        if path not in self._plain:
            self._plain[path] = NOT_CODE.sub(b" ", self.code[path])
        return self._plain[path]

    def bodies(self, owner):
        """What the definitions of the class, struct, enum or namespace
        `owner` declare: the text of their bodies at their own level, with
        the insides of functions and nested classes left out (an unscoped
        enum's values and an anonymous union's members kept: they are the
        owner's)."""
        if owner not in self._bodies:
            heading = re.compile(
                rb"\b(?:class|struct|union|namespace|enum(?:[ \t]+class|[ \t]+struct)?)[ \t]+"
                rb"(?:\[\[[^\]]*\]\][ \t]*)?(?:\w+::)*" + re.escape(owner.encode())
                + rb"\b[ \t]*(?:final\b)?\s*(?::(?!:)[^;{}]*)?\{")
            found = []
            for path, data in self.code.items():
                if owner.encode() not in data:
                    continue
                plain = self.plain(path)
                for m in heading.finditer(plain):
                    found.append(own_level(plain, m.end()))
            self._bodies[owner] = found
        return self._bodies[owner]

    def bases(self, owner):
        """The classes `owner` derives from, as its definitions name them."""
        heading = re.compile(rb"\b(?:class|struct)[ \t]+(?:\w+::)*" + re.escape(owner.encode())
                             + rb"\b(?:[ \t]+final)?\s*:(?!:)([^{;]*)\{")
        found = set()
        for data in self.definers(owner):
            for listed in heading.findall(data):
                while b"<" in listed:
                    shorter = re.sub(rb"<[^<>]*>", b"", listed)
                    if shorter == listed:
                        break
                    listed = shorter
                for base in listed.split(b","):
                    names = [n for n in re.findall(rb"\w+", base) if n not in (b"public", b"protected", b"private",
                                                                                 b"virtual")]
                    if names:
                        found.add(names[-1].decode())
        return found

    def has_member(self, owner, member, seen=()):
        """Whether `owner` or a class it derives from has `member`."""
        qualified = f"{owner}::{member}".encode()
        if any(boundaries(data, qualified) for data in self.code.values() if qualified in data):
            return True
        if any(boundaries(body, member.encode()) for body in self.bodies(owner)):
            return True
        seen += (owner,)
        return any(self.has_member(base, member, seen) for base in self.bases(owner) if base not in seen)

    def types_of(self, variable):
        """The classes of ours a member or variable of that name is declared with."""
        declaration = re.compile(rb"\b(\w+)\s*(?:<[^;(){}]*>)?\s*[*&]?\s*\b" + re.escape(variable.encode())
                                 + rb"\s*(?:[;{=]|$)", re.M)
        found = set()
        for data in self.code.values():
            if variable.encode() in data:
                found.update(t.decode() for t in declaration.findall(data))
        return {t for t in found if t not in CPP_KEYWORDS and self.definers(t)}


def own_level(code, start):
    """The text from `start` (just inside an opening brace) to its closing
    brace, without the insides of nested braces other than an unscoped
    enum's or an anonymous union's or struct's."""
    out = []
    # Whether each open brace's text is kept, the outermost first.
    kept = [True]
    segment = start
    for m in re.compile(rb"[{};]").finditer(code, start):
        brace = m.group(0)
        if kept[-1]:
            out.append(code[segment:m.end()])
        segment = m.end()
        if brace == b"{":
            before = code[m.start() - 200 if m.start() > 200 else 0:m.start()]
            before = re.split(rb"[;{}]", before)[-1]
            keep = kept[-1] and bool(re.search(rb"\benum\b(?![ \t]+(?:class|struct)\b)[^{]*$|\b(?:union|struct)\s*$",
                                               before))
            kept.append(keep)
        elif brace == b"}":
            kept.pop()
            if not kept:
                break
    return b"".join(out)


def outside_name(name):
    return bool((re.fullmatch(r"[A-Z][A-Z0-9_]*\*?", name) and not name.startswith("MIVORA_"))
                or re.match(r"Q[A-Z]", name) or name.startswith("std::") or name in CPP_KEYWORDS)


def looks_like_path(token):
    return "/" in token or (token.endswith(SOURCE_EXTENSIONS) and not token.startswith("."))


def spelled(tree, token):
    """Whether the sources spell the token, placeholders and optional parts left out."""
    pieces = re.split(r"<[^>]*>|\([^)]*\)|\*", token)
    return all(tree.spelled(piece.rstrip("/")) for piece in pieces if piece.strip("/"))


def missing_words(tree, parts):
    missing = [part for part in parts if not tree.has_word(part)]
    return "no " + ", ".join(f"'{part}'" for part in missing) + " in the sources" if missing else None


def check_path(tree, token):
    if token.startswith(OUTSIDE_PREFIXES) or "://" in token or tree.has_path(token):
        return None
    if "/" in token:
        first = token.split("/")[0]
        inside = first in tree.top or first in tree.folders or "<" in first
    else:
        inside = token.endswith(CODE_EXTENSIONS) or "<" in token
    return "no such file or folder" if inside or not spelled(tree, token) else None


def check_code_name(tree, token):
    token = re.sub(r"[({].*$", "", token)
    if outside_name(token):
        return None
    parts = [p.lstrip("~") for p in token.split("::")]
    why = missing_words(tree, parts)
    if why:
        return why
    for owner, member in zip(parts, parts[1:]):
        if not tree.has_member(owner, member):
            return f"'{owner}' has no member '{member}'"
    return None


def check_expression(tree, token):
    """`object.call(argument)`: every name in it, and the call a member of the object's class."""
    for name in re.findall(r"(?<![\w:.])~?[A-Za-z_]\w*(?:(?:::|\.)[A-Za-z_]\w*)*", token):
        if outside_name(name):
            continue
        why = missing_words(tree, [p.lstrip("~") for p in re.split(r"::|\.", name)])
        if why:
            return why
        if "::" in name.split(".")[0]:
            why = check_code_name(tree, name.split(".")[0])
            if why:
                return why
        if "." in name:
            variable, member = name.rsplit(".", 1)
            types = tree.types_of(re.split(r"::|\.", variable)[-1])
            if types and not any(tree.has_member(t, member) for t in types):
                return f"'{variable}' ({', '.join(sorted(types))}) has no member '{member}'"
    return None


def check_token(tree, token):
    token = token.strip()
    if not token or token in OUTSIDE or token.startswith("-") or "://" in token:
        return None
    assignment = re.fullmatch(r"(\w[\w.]*)=\S*", token)
    if assignment:  # a setting or variable with its value: the name counts
        return check_token(tree, assignment.group(1))
    if looks_like_path(token):
        return check_path(tree, token)
    if CODE_NAME.match(token):
        return check_code_name(tree, token)
    if not re.search(r"\w", token) or tree.has_path(token):
        return None
    if EXPRESSION.fullmatch(token):
        return check_expression(tree, token)
    return None if spelled(tree, token) else "spelled nowhere in the sources"


def tokens_of_span(span):
    """The names a span cites: the whole span, or the paths and qualified names of a command or snippet."""
    span = span.strip()
    include = re.fullmatch(r'#\s*include\s+"([^"]+)"', span)
    if include:
        return [include.group(1)]
    if not re.search(r"\s", span):
        return [span]
    found = [name for name in QUALIFIED.findall(span) if not outside_name(name)]
    for word in span.split():
        word = word.strip("\"'(),;")
        if "/" in word and not word.startswith(("-", "@")) and re.fullmatch(r"[\w./<>-]+", word):
            found.append(word)
    return found


def cited(path):
    with open(path, encoding="utf-8") as stream:
        lines = stream.read().split("\n")
    fence = None
    for number, line in enumerate(lines, 1):
        opening = FENCE.match(line.strip())
        if opening:
            fence = None if fence is not None else opening.group(1)
            continue
        if fence is not None:
            if fence in ("cpp", "c++"):
                for token in QUALIFIED.findall(line):
                    yield number, token, token
            continue
        for span in SPAN.findall(line):
            for token in tokens_of_span(span):
                yield number, span, token


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)
    files = arguments.files or [os.path.join(root, "CONTRIBUTING.md"), os.path.join(root, "README.md")]
    tree = Tree(root)
    problems = 0
    for path in files:
        absolute = os.path.abspath(path)
        shown = os.path.relpath(absolute, root) if absolute.startswith(root + os.sep) else path
        for number, span, token in cited(path):
            why = check_token(tree, token)
            if why:
                problems += 1
                named = f"`{span}`" if token == span else f"`{token}` in `{span}`"
                print(f"{shown}:{number}: {named}: {why}")
    if problems:
        print(f"check-doc-names: {problems} names or paths the tree does not have", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
