"""The Python declarations against the header and the built library."""
import ctypes
import os
import subprocess
import sys

import vornproxy
from vornproxy import _declarations as decl
from vornproxy._records import dtype_of

from conftest import PACKAGE_ROOT, REPO

HEADER = os.path.join(REPO, "include", "VornProxyApi.h")


def test_generated_file_matches_the_header(tmp_path):
    fresh = tmp_path / "declarations.py"
    subprocess.run([sys.executable, os.path.join(PACKAGE_ROOT, "generate_declarations.py"),
                    HEADER, str(fresh)], check=True)
    with open(decl.__file__, encoding="utf-8") as f:
        committed = f.read()
    assert fresh.read_text(encoding="utf-8") == committed, (
        "vornproxy/_declarations.py is out of date: run python/generate_declarations.py")


def test_every_record_has_the_size_the_header_checks():
    assert len(decl.SIZES) >= 24
    for name, size in decl.SIZES.items():
        assert ctypes.sizeof(getattr(decl, name)) == size, name
        assert dtype_of(getattr(decl, name)).itemsize == size, name


def test_every_export_is_declared_and_present_in_the_library():
    with open(os.path.join(REPO, "src", "api", "exports.txt"), encoding="utf-8") as f:
        exports = {line.strip() for line in f if line.strip() and not line.startswith("#")}
    assert set(decl.FUNCTIONS) == exports
    lib = vornproxy.library()
    for name, (restype, argtypes) in decl.FUNCTIONS.items():
        fn = getattr(lib, name)
        assert fn.restype == restype and fn.argtypes == argtypes, name


def test_api_page_lists_every_result_code_of_the_header():
    with open(os.path.join(REPO, "docs", "api.md"), encoding="utf-8") as f:
        page = f.read()
    codes = {n: v for n, v in decl.CONSTANTS.items() if n == "VORN_OK" or n.startswith("VORN_E_")}
    assert len(codes) >= 21
    missing = [n for n, v in codes.items() if f"| `{n}` | {v} |" not in page]
    assert not missing, f"docs/api.md lacks {missing}"
