#!/usr/bin/env python3
"""Every name in backticks in README.md and docs/*.md that looks like code
(a path, a file, a C or C++ identifier, a call) names something in the tree:
a file that exists, or an identifier that some source file spells. A
renamed function or a moved file shows up here instead of in a reader's
search. Words in backticks that are not names of the tree (options, texts,
values, names of other systems) are told apart by their form, and the few
that look like code but are not ours are listed in ALLOWED.

Messages of the programs quoted in the documents (in backticks or double
quotes, starting as the programs' messages do: "vorn-devserver: ",
"vornctl: ", "VornProxyApi: ", "cache directory ", "cache file ") are
checked too: each run of two or more plain words in them (the parts between
numbers, names, paths and "...") must be spelled so in the sources, case
included. A message reworded in the code shows up here, not in a reader's
search for the text the document promised.

    check_doc_names.py REPOSITORY
"""
import os
import re
import subprocess
import sys

# Looks like code, is not a name of this tree.
ALLOWED = {
    "WSASend", "sendmsg", "MAKEWORD", "getaddrinfo", "AI_ADDRCONFIG", "MSG_NOSIGNAL",
    "SO_NOSIGPIPE", "SIGPIPE", "std::format", "std::jthread", "std::span", "std::to_chars",
    "std::shared_mutex", "std::shared_lock", "std::unique_lock", "std::shared_ptr",
    "LD_LIBRARY_PATH", "PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH", "PYTHONPATH",
    "ERROR_ACCESS_DENIED", "WSAECONNRESET", "errno", "LoadLibrary", "GetProcAddress",
    "CreateProcess",
    # Benchmark case names, composed by bench/values_bench.cc.
    "SendSinglePoint_1000", "SendSinglePoint_100000",
}
# What a build or an install makes, not files of the tree.
BUILT = ("build/", "lib/", "bin/", "include/VornProxyApi.h", "devserver/vorn-devserver.exe",
         "tools/vornctl.exe")

SOURCE_DIRS = ("include", "src", "devserver", "tools", "python", "tests", "bindings", "bench",
               "fuzz", "examples", "scripts", "cmake", ".ci")
SOURCE_SUFFIXES = (".h", ".c", ".cc", ".py", ".txt", ".sh", ".cmake", ".in", ".pas", ".bas",
                   ".toml")

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
PATH = re.compile(r"^[\w.\-]+(/[\w.\-{},*]*)+$|^[\w\-]+\.(h|cc|c|py|md|sh|txt|pas|bas|toml)$")
CODE = re.compile(rf"^(?:{IDENT}::)*{IDENT}(?:\(.*\))?$")


def spans(text):
    """Backticked spans outside fenced code blocks."""
    inside = False
    for line in text.splitlines():
        if line.startswith("```"):
            inside = not inside
            continue
        if not inside:
            yield from re.findall(r"`([^`\n]+)`", line)


MESSAGE_START = re.compile(r"^(vorn-devserver: |vornctl: |VornProxyApi: |cache directory |cache "
                           r"file )")
# Plain words: letters with inner apostrophes or hyphens, joined by single blanks.
WORD_RUN = re.compile(r"[A-Za-z]+(?:['-][A-Za-z]+)*(?: [A-Za-z]+(?:['-][A-Za-z]+)*)+")
MESSAGE_SOURCES = ("src/", "devserver/", "tools/")


def quoted_messages(text):
    """Backticked or double-quoted texts outside fenced blocks that start as
    a program's message does; a quote may run over a line end."""
    inside = False
    prose = []
    for line in text.splitlines():
        if line.startswith("```"):
            inside = not inside
        elif not inside:
            prose.append(line.strip())
    for quoted in re.findall(r"`([^`]+)`|\"([^\"]+)\"", " ".join(prose)):
        message = quoted[0] or quoted[1]
        if MESSAGE_START.match(message):
            yield message


def spelled(run, sources):
    """Whether the sources spell a run of words, whole or as pieces of two or
    more words each (a message put together from parts: "%llu cache files
    %s" with "belong to another user")."""
    if run in sources:
        return True
    words = run.split(" ")
    return any(" ".join(words[:i]) in sources and spelled(" ".join(words[i:]), sources)
               for i in range(2, len(words) - 1))


def missing_message_words(message, sources):
    """The runs of plain words of a quoted message that no source spells."""
    # Placeholders, elisions, numbers and paths break a run: "cache
    # directory ... is", "for N ms", "/var/cache/plant is".
    parts = re.split(r"\.\.\.|\b[A-Z][A-Z_]*\b|\S*[/\\0-9]\S*", message)
    return [run for part in parts for run in WORD_RUN.findall(part)
            if not spelled(run, sources)]


def looks_like_identifier(word):
    """CamelCase with two capitals, snake_case, or Name::Name; not plain
    words, options, numbers, constants of the protocol (ALL_CAPS are kept:
    VORN_ names must exist)."""
    if not CODE.match(word):
        return False
    name = word.split("(")[0]
    if "::" in name:
        return True
    if "_" in name.strip("_"):
        return True
    return bool(re.match(r"^[A-Z]?[a-z0-9]+(?:[A-Z][a-z0-9]*)+$", name))


def expand(path):
    """a/b.{h,cc} -> a/b.h, a/b.cc"""
    m = re.search(r"\{([^}]*)\}", path)
    if not m:
        return [path]
    return [p for alt in m.group(1).split(",")
            for p in expand(path[:m.start()] + alt + path[m.end():])]


def main(repo):
    files = subprocess.run(["git", "-C", repo, "ls-files"], capture_output=True, text=True,
                           check=True).stdout.split()
    corpus = []
    for f in files:
        if f.startswith(SOURCE_DIRS) and f.endswith(SOURCE_SUFFIXES) or f == "CMakeLists.txt":
            with open(os.path.join(repo, f), encoding="utf-8", errors="replace") as h:
                corpus.append(h.read())
    corpus = "\n".join(corpus)
    known_words = set(re.findall(IDENT, corpus))
    # A test program or a tool is named by its file.
    known_words |= {os.path.splitext(os.path.basename(f))[0] for f in files}
    docs = ["README.md"] + sorted("docs/" + d for d in os.listdir(os.path.join(repo, "docs"))
                                  if d.endswith(".md"))
    missing = []
    for doc in docs:
        with open(os.path.join(repo, doc), encoding="utf-8") as h:
            text = h.read()
        for word in spans(text):
            word = word.strip()
            if word in ALLOWED:
                continue
            if PATH.match(word) and "/" in word and not word.startswith(("/", "~", "http")):
                if word.startswith(BUILT):
                    continue
                for p in expand(word.rstrip("/")):
                    if "*" in p or "<" in p:
                        continue
                    if not os.path.exists(os.path.join(repo, p)) and not any(
                            f.endswith("/" + p) or f.startswith(p) for f in files):
                        missing.append((doc, word))
                        break
            elif looks_like_identifier(word):
                parts = re.findall(IDENT, word.split("(")[0])
                if not all(p in known_words for p in parts):
                    missing.append((doc, word))
    misquoted = []
    # Adjacent string literals are one text.
    message_sources = re.sub(r'"\s*\n\s*"', "", "\n".join(
        open(os.path.join(repo, f), encoding="utf-8", errors="replace").read() for f in files
        if f.startswith(MESSAGE_SOURCES) and f.endswith((".h", ".cc"))))
    for doc in docs:
        with open(os.path.join(repo, doc), encoding="utf-8") as h:
            for message in quoted_messages(h.read()):
                for run in missing_message_words(message, message_sources):
                    misquoted.append((doc, message, run))
    for doc, word in missing:
        print(f"{doc}: `{word}` names nothing in the tree")
    for doc, message, run in misquoted:
        print(f"{doc}: quotes \"{message}\": no message of the code says \"{run}\"")
    if missing or misquoted:
        return 1
    print(f"every code name in {len(docs)} documents names something in the tree, and every "
          "quoted message is the code's")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
