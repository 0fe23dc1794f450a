#!/usr/bin/env python3
"""Checks the pages of an unpacked archive as its reader meets them: every
link and every file path a page names (a Markdown link, a path in backticks,
a Windows path in a .txt page) is a file or folder of the archive, and every
VORN_ environment variable a page names is read by the archive's code (its
name is a string in a shipped program or library, or a getenv of a shipped
source). Names the header defines (result codes, sizes, macros) are not
variables.
    check_shipped_pages.py UNPACKED_ROOT"""
import re
import sys
from pathlib import Path

MD_LINK = re.compile(r"\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`\n]+)`")
# A relative path of a file or folder: slashes between names, or a single
# name with an extension of what archives carry.
PATH = re.compile(r"^(?:[\w.-]+/)+[\w.-]*$|^[\w-]+\.(?:md|txt|c|h|pas|dpr|bas|def|lib|dll|exe|a)$")
WINDOWS_PATH = re.compile(r"(?<![\w\\])((?:[\w.-]+\\)+[\w.-]*)")
VARIABLE = re.compile(r"\bVORN_[A-Z0-9_]*[A-Z0-9]\b")
PAGES = ("*.md", "*.txt")
SOURCES = (".c", ".dpr", ".pas", ".bas")


def pages(root):
    for pattern in PAGES:
        yield from sorted(p for p in root.rglob(pattern) if p.is_file())


def references(page):
    text = page.read_text(encoding="utf-8", errors="replace")
    for m in MD_LINK.finditer(text):
        target = m.group(1)
        if not re.match(r"^(?:[a-z]+:|#)", target):
            yield target.split("#")[0], True
    for m in CODE.finditer(text):
        span = m.group(1).strip()
        if PATH.match(span) and not span.startswith(("/", "./", "../")):
            yield span, False
    if page.suffix == ".txt":
        for m in WINDOWS_PATH.finditer(text):
            yield m.group(1).replace("\\", "/"), False


def resolves(root, page, target, relative):
    # A Markdown link is relative to its page; a path in the text names a
    # place in the archive, as the reader sees it from its top folder; a
    # bare file name is one of the archive's files.
    target = target.rstrip(".,;:")
    if not relative and "/" not in target:
        return any(p.name == target for p in root.rglob(target))
    places = [page.parent / target] if relative else [root / target, page.parent / target]
    return any(p.exists() and root.resolve() in p.resolve().parents for p in places)


def header_names(root):
    names = set()
    for header in root.rglob("*.h"):
        text = header.read_text(encoding="latin-1")
        names |= set(re.findall(r"#define (VORN_\w+)", text))
        names |= set(re.findall(r"\b(VORN_\w+)\s*=", text))
    return names


def code_strings(root):
    """What shipped code can read from the environment: the VORN_ strings of
    the programs and libraries (8-bit and UTF-16) and the names the shipped
    sources ask for."""
    found = set()
    for f in root.rglob("*"):
        if not f.is_file():
            continue
        data = f.read_bytes()
        if data[:2] == b"MZ" or data[:4] == b"\x7fELF":
            found |= {m.decode() for m in re.findall(rb"VORN_[A-Z0-9_]+", data)}
            found |= {m.decode("utf-16-le") for m in re.findall(rb"V\0O\0R\0N\0_\0(?:[A-Z0-9_]\0)+", data)}
        elif f.suffix in SOURCES:
            text = data.decode("latin-1")
            found |= set(re.findall(r"""(?:getenv|GetEnvironmentVariable\w*|Environ)\s*\(\s*["'](VORN_\w+)["']""", text))
    return found


def main(root):
    root = Path(root)
    problems = []
    constants = header_names(root)
    readable = code_strings(root)
    if not any(pages(root)):
        problems.append("no pages in %s" % root)
    for page in pages(root):
        name = page.relative_to(root)
        for target, relative in references(page):
            if target and not resolves(root, page, target, relative):
                problems.append("%s names %s, which is not in the archive" % (name, target))
        text = page.read_text(encoding="utf-8", errors="replace")
        for variable in sorted(set(VARIABLE.findall(text)) - constants):
            if variable not in readable:
                problems.append("%s names %s, which no shipped code reads" % (name, variable))
    for p in problems:
        print(p)
    if not problems:
        print("every page's links and variables resolve in the archive")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
