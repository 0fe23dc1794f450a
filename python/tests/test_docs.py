"""The examples of README.md and docs/guide.md run as written: each is taken
from the Markdown (not copied here) and run against a fresh devserver. The
only change made to a block is the server's port (the documents say 5000;
the test's server has a free one)."""
import os
import re
import subprocess
import sys

import pytest

from vornproxy.testing import DevServer

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def blocks(document, language):
    """The fenced blocks of one language in a document, in order."""
    with open(os.path.join(REPO, document), encoding="utf-8") as f:
        text = f.read()
    return re.findall(rf"^```{language}\n(.*?)^```", text, flags=re.S | re.M)


def block_with(document, language, marker):
    found = [b for b in blocks(document, language) if marker in b]
    assert len(found) == 1, f"{document}: one {language} block with {marker!r}"
    return found[0]


def test_the_readme_c_program_compiles_and_logs_in(tmp_path):
    source = block_with("README.md", "c", "int main(void)")
    with DevServer(users={"operator": "s3cret"}, access="login") as server:
        program = tmp_path / "app.c"
        program.write_text(source.replace("5000", str(server.port)))
        lib = os.environ["VORN_LIB"]
        subprocess.run(["cc", "-std=c99", "-Wall", "-Werror", "-o", str(tmp_path / "app"),
                        str(program), "-I", os.path.join(REPO, "include"), lib],
                       check=True, timeout=120)
        env = {**os.environ, "VORN_PASSWORD": "s3cret", "VORN_LOG": "off",
               "LD_LIBRARY_PATH": os.path.dirname(lib)}
        done = subprocess.run([str(tmp_path / "app")], capture_output=True, text=True,
                              timeout=60, env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout == "success\n"


def test_the_guide_pytest_examples_pass(tmp_path):
    conftest = block_with("docs/guide.md", "python", "pytest_plugins")
    tests = block_with("docs/guide.md", "python", "def test_survives_a_dropped_connection")
    (tmp_path / "conftest.py").write_text(conftest)
    # The guide's block assumes the imports every test module has.
    (tmp_path / "test_guide.py").write_text("import pytest\nimport vornproxy\n\n" + tests)
    env = {**os.environ, "PYTHONPATH": os.path.dirname(HERE)}
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
                           str(tmp_path)], capture_output=True, text=True, timeout=300,
                          env=env, cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "2 passed" in done.stdout
