"""`pip install --no-build-isolation ./python` works offline in a virtual
environment made with --system-site-packages (Debian's numpy and pandas
serve), and the installed package finds the library."""
import os
import shutil
import subprocess
import sys

from conftest import PACKAGE_ROOT


def test_pip_installs_offline_into_a_venv(tmp_path):
    # Built from a copy, so setuptools' build files never land in the tree.
    source = tmp_path / "python"
    shutil.copytree(PACKAGE_ROOT, source,
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "*.egg-info", "build"))
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)],
                   check=True)
    python = str(venv / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                    "--no-index", str(source)], check=True, cwd=tmp_path)
    out = subprocess.run(
        [python, "-c", "import vornproxy; print(vornproxy.__file__, vornproxy.__version__, "
         "vornproxy.library().IsConnected(1))"],
        check=True, capture_output=True, text=True, cwd=tmp_path, env=dict(os.environ))
    path, version, connected = out.stdout.split()
    assert path.startswith(str(venv))
    assert version == "1.0.0" and connected == "0"
