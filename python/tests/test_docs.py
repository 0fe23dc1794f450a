"""The code blocks of README.md and docs/guide.md run as written.

Each fenced block is taken from the Markdown as it stands (nothing is copied
here) and becomes one test. A block that is a complete program or shell
session runs in a scratch directory of its own against a devserver of its
own; any other block is reported as skipped with the reason. `pytest -v -rs
python/tests/test_docs.py` lists every block and what became of it.

Which blocks run (the rule; `classify` applies it):
- ```c: a program when it defines main(). The other C blocks are parts of a
  host: they use a key, a password, a start time made before them.
- ```python: a program when every name it uses is bound in it (imported,
  assigned, defined, a parameter) or a builtin. A block that uses a name it
  does not bind (client, values, start) continues the document's earlier
  blocks and is left out. A block that defines test_ functions is a pytest
  module, whatever it uses: it runs under pytest, with the document's block
  that sets pytest_plugins as its conftest.py.
- ```sh: a shell session, run by bash -e (every command must succeed); one
  whose command starts vorn-devserver is the server of the example, run
  until it says it listens, then stopped with SIGINT, as Ctrl-C would. Left
  out: sessions that run cmake, a script of scripts/ or a benchmark of
  bench/, which build, test, package or measure this project for minutes;
  scripts/test is their run, and tests/install/check_install.sh installs a
  build and uses it as README's "Use it from your project" says.
- ```cmake: lines of a consumer's CMakeLists.txt, not a program of their own
  (check_install.sh builds such a consumer).
- A block of any other language, or of none, fails: it needs a rule here.

What the blocks take for granted, each scratch directory provides:
- a devserver with the user operator (password s3cret, access "login"),
  holding the values the documents' earlier steps write (seed.csv, also
  there for the guide's own devserver example);
- the files the blocks name: values.csv (input of `vornctl write`), app.c
  (README's C program), plant-cache/ (an empty cache directory), python/
  (a copy of the package's sources, for the install commands run from the
  repository's root);
- the environment the guide's section 3 sets up: VORN_PORT, VORN_USER,
  VORN_PASSWORD; standard input holds the password (`read -rs
  VORN_PASSWORD`); HOME is the scratch directory; the package's sources are
  on PYTHONPATH;
- on PATH first a `python3` that is not the system's (it fails, saying so),
  as on a machine where another interpreter comes first: the install
  commands must name Debian's /usr/bin/python3, whose numpy, pandas,
  setuptools and wheel the package's environment borrows; then this build's
  vornctl and vorn-devserver. PIP_NO_INDEX holds pip to what is on the
  machine: an install that would download fails.
The blocks' text changes in two ways only: the port 5000 becomes the port of
the block's devserver, and /opt/vorn, the install prefix of the documents,
becomes an install of this build (`cmake --install`) in the scratch
directory.
"""
import ast
import builtins
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import time
from dataclasses import dataclass

import pytest

from conftest import PACKAGE_ROOT, REPO
from vornproxy.testing import DevServer

DOCUMENTS = ("README.md", "docs/guide.md")
USER, PASSWORD = "operator", "s3cret"

# The values the documents write before they read them, as seed lines of the
# devserver (name,time,value; a quoted text makes a string point).
SEED_CSV = """\
boiler.temp,2026-12-01T00:00:00Z,70.5
boiler.temp,2026-12-01T12:00:00Z,71.5
boiler.pressure,2026-12-01T00:00:00Z,1.5
Plant.Flow,2024-05-01T00:00:00Z,12.5
Plant.Flow,2024-05-01T12:30:00Z,12.75
Plant.Level,2024-05-01T00:00:00Z,3.25
Plant.Mode,2024-05-01T00:00:00Z,"running"
"""
VALUES_CSV = """\
name,time,value,status
# the morning's values
Plant.Flow,2024-05-01T06:00:00Z,12.625,0
boiler.temp,2026-12-01T06:00:00Z,71.25,0
"""


@dataclass
class Block:
    document: str
    line: int
    language: str
    text: str

    def __str__(self):
        return f"{self.document}:{self.line} {self.language or 'no language'}"


def read_blocks(document):
    """The fenced blocks of a document, in order, with the line of the fence."""
    with open(os.path.join(REPO, document), encoding="utf-8") as f:
        text = f.read()
    return [Block(document, text.count("\n", 0, m.start()) + 1, m.group(1), m.group(2))
            for m in re.finditer(r"^```(\S*)\n(.*?)^```$", text, flags=re.S | re.M)]


ALL_BLOCKS = [b for d in DOCUMENTS for b in read_blocks(d)]

# -- the rule ---------------------------------------------------------------


def unbound_names(source):
    """The names a Python block uses without binding them (or a builtin)."""
    bound, used = set(dir(builtins)), set()
    for node in ast.walk(ast.parse(source)):
        if isinstance(node, ast.Name):
            (used if isinstance(node.ctx, ast.Load) else bound).add(node.id)
        elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            bound.add(node.name)
        elif isinstance(node, ast.arg):
            bound.add(node.arg)
        elif isinstance(node, ast.alias):
            bound.add((node.asname or node.name).split(".")[0])
        elif isinstance(node, ast.ExceptHandler) and node.name:
            bound.add(node.name)
    return used - bound


def is_conftest(block):
    return block.language == "python" and re.search(r"^pytest_plugins\s*=", block.text, re.M)


def defined_tests(block):
    return re.findall(r"^def (test_\w+)\(", block.text, re.M)


def shell_words(session):
    """The words of a session, continuation lines joined, comments dropped."""
    joined = session.replace("\\\n", " ")
    return [w for line in joined.splitlines() for w in re.sub(r"(^|\s)#.*", "", line).split()]


def classify(block):
    """(kind, why): kind is the way the block runs, or None when it is left
    out (why says why)."""
    if block.language == "c":
        if re.search(r"\bint\s+main\s*\(", block.text):
            return "c_program", ""
        return None, "part of a C host (no main)"
    if block.language == "python":
        if defined_tests(block):
            return "pytest_module", ""
        missing = unbound_names(block.text)
        if missing:
            return None, f"continues earlier blocks: uses {', '.join(sorted(missing))}"
        if is_conftest(block):
            return None, "the conftest.py of the document's pytest module, run with it"
        return "python_program", ""
    if block.language == "sh":
        words = shell_words(block.text)
        if any(w == "cmake" or w.startswith("scripts/") or "bench/" in w for w in words):
            return None, "builds, tests, packages or measures this project (scripts/test runs it)"
        if re.search(r"^\s*vorn-devserver\b", block.text, re.M):
            return "server_session", ""
        return "shell_session", ""
    if block.language == "cmake":
        return None, "lines of a consumer's CMakeLists.txt (tests/install builds one)"
    return "no_rule", f"no rule for a block of language {block.language!r}"


# -- what a block runs in ---------------------------------------------------


def build_file(variable, default):
    return os.environ.get(variable) or os.path.join(REPO, "build", "normal", default)


@pytest.fixture(scope="module")
def install(tmp_path_factory):
    """This build installed into a prefix, for the blocks that use /opt/vorn."""
    prefix = tmp_path_factory.mktemp("prefix")
    build = os.environ.get("VORN_BUILD_DIR") or os.path.join(REPO, "build", "normal")
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    return str(prefix)


def readme_c_program():
    programs = [b for b in read_blocks("README.md") if classify(b)[0] == "c_program"]
    assert len(programs) == 1, "README.md: one C program (the app.c of its pkg-config lines)"
    return programs[0].text


OTHER_PYTHON = """#!/bin/sh
echo "python3 first on PATH is not the system's: name /usr/bin/python3" >&2
exit 1
"""


def prepare(scratch):
    other = scratch / "other-python"
    other.mkdir()
    (other / "python3").write_text(OTHER_PYTHON)
    (other / "python3").chmod(0o755)
    (scratch / "seed.csv").write_text(SEED_CSV)
    (scratch / "values.csv").write_text(VALUES_CSV)
    (scratch / "app.c").write_text(readme_c_program())
    (scratch / "plant-cache").mkdir(mode=0o700)
    shutil.copytree(PACKAGE_ROOT, scratch / "python",
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "*.egg-info", "build"))


def environment(scratch, port):
    vornctl = build_file("VORN_VORNCTL", "tools/vornctl")
    devserver = build_file("VORN_DEVSERVER", "devserver/vorn-devserver")
    path = os.pathsep.join([str(scratch / "other-python"), os.path.dirname(vornctl),
                            os.path.dirname(devserver), os.environ["PATH"]])
    return {**os.environ, "PATH": path, "HOME": str(scratch), "PYTHONPATH": PACKAGE_ROOT,
            "VORN_DEVSERVER": devserver, "VORN_PORT": str(port), "VORN_USER": USER,
            "VORN_PASSWORD": PASSWORD, "PYTHONDONTWRITEBYTECODE": "1", "PIP_NO_INDEX": "1"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rewritten(text, port, prefix):
    text = re.sub(r"\b5000\b", str(port), text)
    return text.replace("/opt/vorn", prefix) if prefix else text


def shown(done):
    return f"exit {done.returncode}\n--- stdout\n{done.stdout}\n--- stderr\n{done.stderr}"


# -- how each kind runs -----------------------------------------------------


def run_c_program(text, scratch, env):
    lib = os.environ["VORN_LIB"]
    (scratch / "program.c").write_text(text)
    subprocess.run(["cc", "-std=c99", "-Wall", "-Werror", "-o", "program", "program.c",
                    "-I", os.path.join(REPO, "include"), lib], check=True, timeout=120,
                   cwd=scratch)
    env = {**env, "LD_LIBRARY_PATH": os.path.dirname(lib)}
    return subprocess.run([str(scratch / "program")], capture_output=True, text=True,
                          timeout=60, env=env, cwd=scratch)


def run_python_program(text, scratch, env):
    (scratch / "program.py").write_text(text)
    return subprocess.run([sys.executable, "program.py"], capture_output=True, text=True,
                          timeout=60, env=env, cwd=scratch)


def run_pytest_module(block, scratch, env):
    conftests = [b for b in read_blocks(block.document) if is_conftest(b)]
    assert len(conftests) == 1, f"{block.document}: one block sets pytest_plugins"
    (scratch / "conftest.py").write_text(conftests[0].text)
    (scratch / "test_example.py").write_text(block.text)
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
                           "test_example.py"], capture_output=True, text=True, timeout=120,
                          env=env, cwd=scratch)
    passed = f"{len(defined_tests(block))} passed"
    assert passed in done.stdout, shown(done)
    return done


def run_shell_session(text, scratch, env):
    return subprocess.run(["bash", "-e", "-c", text], input=PASSWORD + "\n", capture_output=True,
                          text=True, timeout=120, env=env, cwd=scratch)


def read_until(stream, marker, seconds):
    """What a pipe gave until marker appeared, the pipe ended or time ran out."""
    seen, deadline = b"", time.monotonic() + seconds
    while marker not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            break
        seen += chunk
    return seen


def devservers_in_group(pgid):
    """The vorn-devserver processes of a process group (from /proc)."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:  # gone meanwhile
            continue
        name, rest = stat.split(" (", 1)[1].rsplit(") ", 1)
        # After the name: state, parent, process group.
        if name == "vorn-devserver" and int(rest.split()[2]) == pgid:
            found.append(int(entry))
    return found


def run_server_session(text, scratch, env):
    """The session starts a server (in the foreground or with &): it must say
    that it listens and stop cleanly on SIGINT, sent to the server alone (as
    Ctrl-C would reach it; the bash that started it may still be running or
    gone). The server stays in bash's process group, where it is found."""
    bash = subprocess.Popen(["bash", "-e", "-c", text], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                            cwd=scratch, start_new_session=True)
    out = err = None
    try:
        seen = read_until(bash.stdout, b"vorn-devserver listening on", 30)
        for pid in devservers_in_group(bash.pid):
            os.kill(pid, signal.SIGINT)
        # Both pipes end once the server, holding them too, has gone.
        out, err = bash.communicate(timeout=30)
    finally:
        if bash.poll() is None or out is None:
            try:
                os.killpg(bash.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            bash.communicate()
    done = subprocess.CompletedProcess(bash.args, bash.returncode,
                                       (seen + out).decode(errors="replace"),
                                       err.decode(errors="replace"))
    assert b"vorn-devserver listening on" in seen, shown(done)
    return done


@pytest.mark.parametrize("block", ALL_BLOCKS, ids=str)
def test_block_runs_as_written(block, tmp_path, request):
    kind, why = classify(block)
    if kind == "no_rule":
        pytest.fail(why)
    if kind is None:
        pytest.skip(f"{block}: {why}")
    prepare(tmp_path)
    prefix = request.getfixturevalue("install") if "/opt/vorn" in block.text else None
    if kind == "server_session":
        port = free_port()
        done = run_server_session(rewritten(block.text, port, prefix), tmp_path,
                                  environment(tmp_path, port))
    elif kind == "pytest_module":
        done = run_pytest_module(block, tmp_path, environment(tmp_path, 5000))
    else:
        run = {"c_program": run_c_program, "python_program": run_python_program,
               "shell_session": run_shell_session}[kind]
        with DevServer(users={USER: PASSWORD}, access="login",
                       args=["--seed", str(tmp_path / "seed.csv")]) as server:
            done = run(rewritten(block.text, server.port, prefix), tmp_path,
                       environment(tmp_path, server.port))
    assert done.returncode == 0, shown(done)
