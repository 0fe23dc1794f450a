"""What keeps other users of the machine out of a running vorn-devserver: the
control channel's key, files that are never written through a planted link,
and warnings where the command line leaves the server open."""
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile

import pytest

from vornproxy.testing import DevServer, find_executable


def start(*args, cwd):
    """Starts the executable; returns it once it prints its ports, with the
    lines it printed up to then."""
    process = subprocess.Popen([os.path.abspath(find_executable()), "--port", "0", *args], cwd=cwd,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = []
    for line in process.stdout:
        lines.append(line)
        if line.startswith("vorn-devserver listening on") and not any(
                a.startswith("--control") for a in args):
            break
        if line.startswith("vorn-devserver control on"):
            break
    return process, lines


def stop(process):
    """Stops the server; returns what it wrote on standard error."""
    process.terminate()
    _, err = process.communicate(timeout=30)
    return err


def control_port(lines):
    return int(next(l for l in lines if l.startswith("vorn-devserver control")).rsplit(":", 1)[1])


def talk(port, *lines):
    """Sends the lines one by one on a new control connection; the replies,
    "<closed>" once the server has closed it."""
    replies = []
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        reader = s.makefile("r", encoding="utf-8", newline="\n")
        for line in lines:
            try:
                s.sendall(line.encode() + b"\n")
            except OSError:
                replies.append("<closed>")
                break
            replies.append(reader.readline().rstrip("\n") or "<closed>")
        reader.close()
    return replies


def test_the_control_channel_serves_only_the_key_holder(tmp_path):
    process, lines = start("--access", "login", "--control-port-file", "control", cwd=tmp_path)
    try:
        key_file = tmp_path / "control.key"
        assert stat.S_IMODE(key_file.stat().st_mode) == 0o600
        key = key_file.read_text().strip()
        assert len(key) == 64 and key not in "".join(lines)
        port = control_port(lines)
        assert int((tmp_path / "control").read_text()) == port
        # A user without the key runs nothing, not even a first command.
        assert talk(port, "access open", "ping") == ["error bad key", "<closed>"]
        assert talk(port, "key " + "0" * 64, "access open") == ["error bad key", "<closed>"]
        assert talk(port, "key " + key, "counters")[0] == "ok"
    finally:
        err = stop(process)
    assert key not in err


def test_python_devserver_passes_its_key():
    with DevServer() as server:
        assert talk(server.control_port, "ping") == ["error bad key"]
        assert server.counters()["ConnectionsAccepted"] == 0


@pytest.mark.parametrize("args, message", [
    (["--control-port=0"], "needs --control-port-file"),
    (["--max-store-mb=0"], "bad store bound: 0"),
    (["--control-key-file=/nonexistent/key"], "control key: /nonexistent/key"),
])
def test_bad_guard_options_exit_2(args, message):
    out = subprocess.run([find_executable(), "--port=0", *args], capture_output=True, text=True,
                         timeout=30)
    assert out.returncode == 2
    assert message in out.stderr


def test_a_short_or_linked_key_file_is_refused(tmp_path):
    short = tmp_path / "short"
    short.write_text("abc\n")
    os.chmod(short, 0o600)
    link = tmp_path / "link"
    link.symlink_to(short)
    for path, message in [(short, "needs 16 or more"), (link, "symbolic link")]:
        out = subprocess.run([find_executable(), "--port=0", f"--control-key-file={path}"],
                             capture_output=True, text=True, timeout=30)
        assert out.returncode != 0 and message in out.stderr, out.stderr


def test_planted_links_are_never_written_through(tmp_path):
    victim = tmp_path / "victim"
    victim.write_text("precious\n")
    # A link where the temporary goes, and one where the file itself goes.
    (tmp_path / "port.tmp").symlink_to(victim)
    (tmp_path / "control.key").symlink_to(victim)
    (tmp_path / "control.key.tmp").symlink_to(victim)
    process, lines = start("--port-file", "port", "--control-port-file", "control", cwd=tmp_path)
    try:
        assert victim.read_text() == "precious\n"
        for name in ("port", "control", "control.key"):
            assert (tmp_path / name).is_file() and not (tmp_path / name).is_symlink(), name
        assert stat.S_IMODE((tmp_path / "control.key").stat().st_mode) == 0o600
        # The temporaries have random names: what was planted under the old
        # fixed ones is neither used nor in the way.
        assert (tmp_path / "port.tmp").is_symlink()
    finally:
        stop(process)


def test_users_file_guards(tmp_path):
    users = tmp_path / "users"
    users.write_text("alice s3cret\n")
    os.chmod(users, 0o644)
    process, _ = start("--users", str(users), cwd=tmp_path)
    assert "other users can read the passwords in" in stop(process)
    os.chmod(users, 0o600)
    process, _ = start("--users", str(users), cwd=tmp_path)
    assert "other users can read" not in stop(process)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    link = tmp_path / "link"
    link.symlink_to(users)
    for path, message in [(fifo, "not a regular file"), (link, "symbolic link")]:
        # A pipe is refused at once: no writer is waited for.
        out = subprocess.run([find_executable(), "--port=0", f"--users={path}"],
                             capture_output=True, text=True, timeout=30)
        assert out.returncode == 2 and message in out.stderr, out.stderr


def test_warns_of_open_access_beyond_loopback():
    # 192.0.2.1 is a documentation address no machine has: the bind fails,
    # after the warning, and nothing listens beyond this machine.
    out = subprocess.run([find_executable(), "--port=0", "--host=192.0.2.1"],
                         capture_output=True, text=True, timeout=30)
    assert "warning: access open on 192.0.2.1" in out.stderr
    out = subprocess.run([find_executable(), "--port=0", "--host=192.0.2.1", "--access=login"],
                         capture_output=True, text=True, timeout=30)
    assert "warning: access open" not in out.stderr


def test_another_user_cannot_take_the_key():
    """Run as root: a scratch user id (setpriv) reads the port files of a
    shared folder but not the key, and without it the channel runs nothing."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        pytest.skip("needs root and setpriv to act as another user")
    shared = tempfile.mkdtemp(prefix="vorn-shared-")
    os.chmod(shared, 0o755)
    try:
        process, lines = start("--access", "login", "--control-port-file", "control",
                               cwd=shared)
        try:
            def as_other(*command):
                return subprocess.run(["setpriv", "--reuid=65534", "--regid=65534",
                                       "--clear-groups", *command],
                                      capture_output=True, text=True, timeout=30)
            assert as_other("cat", os.path.join(shared, "control")).returncode == 0
            out = as_other("cat", os.path.join(shared, "control.key"))
            assert out.returncode != 0 and "Permission denied" in out.stderr
            port = control_port(lines)
            probe = ("import socket; s = socket.create_connection(('127.0.0.1', %d)); "
                     "s.sendall(b'access open\\n'); print(s.makefile().readline().strip())"
                     % port)
            out = as_other(sys.executable, "-c", probe)
            assert out.stdout.strip() == "error bad key", out.stderr
        finally:
            stop(process)
    finally:
        shutil.rmtree(shared)
