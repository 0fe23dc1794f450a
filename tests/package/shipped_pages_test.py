#!/usr/bin/env python3
"""The archive's page check on small trees: what it must refuse (a link or
path to a file the archive lacks, a variable no shipped code reads) and what
it must let pass (links relative to their page, Windows paths of README.txt,
bare names of shipped files, the header's own VORN_ names, variables of the
programs' strings, 8-bit or UTF-16, and of the examples' getenv)."""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "check_shipped_pages.py"
PROGRAM = b"MZ\x90\x00" + b"VORN_LOG\x00" + "VORN_WIDE\x00".encode("utf-16-le")
BASE = {
    "bin/VornProxyApi.dll": PROGRAM,
    "include/VornProxyApi.h": b"#define VORN_OK 0\nenum { VORN_E_KEY = -1005 };\n",
    "examples/c/demo.c": b'const char* u = getenv("VORN_DEMO_USER");\n',
    "docs/api.md": b"# API\n",
}
GOOD = {
    "README.txt": b"See docs\\api.md and bin\\VornProxyApi.dll; set VORN_LOG=off.\r\n",
    "docs/guide.md": b"[api](api.md#codes), `examples/c/demo.c`, `VornProxyApi.h`, VORN_OK, "
                     b"VORN_E_KEY, VORN_WIDE, VORN_DEMO_USER, [web](https://example.org/x.md)\n",
}
CASES = [  # page text, the problem the check must name
    (b"[history](history.md)\n", "history.md"),
    (b"see `docs/devserver.md`\n", "docs/devserver.md"),
    (b"`examples/host_check.c`\n", "examples/host_check.c"),
    (b"`libVornProxyApi.def`\n", "libVornProxyApi.def"),
    (b"set VORN_LIB first\n", "VORN_LIB"),
    (b"[out](../../etc/passwd)\n", "../../etc/passwd"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, data in {**BASE, **files}.items():
            path = Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        r = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return r.returncode, r.stdout


def main():
    failures = []
    code, out = run(GOOD)
    if code != 0:
        failures.append("a sound archive was refused:\n" + out)
    for text, problem in CASES:
        code, out = run({**GOOD, "docs/extra.md": text})
        if code == 0 or problem not in out:
            failures.append("%r passed (%s)" % (text, out.strip()))
    code, out = run({**GOOD, "README.txt": b"Start bin\\vorn-devserver.exe first.\r\n"})
    if code == 0 or "bin/vorn-devserver.exe" not in out:
        failures.append("a missing Windows path passed: " + out)
    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
