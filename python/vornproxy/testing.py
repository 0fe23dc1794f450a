"""A vorn-devserver process for a host's tests, driven through its control
channel (a line protocol on a loopback port; see docs/devserver.md).

    with DevServer(users={"alice": "s3cret"}) as server:
        with Client("127.0.0.1", server.port, user="alice", password="s3cret") as c:
            server.answer_next(-21)
            ...

The executable is the one named by the environment variable VORN_DEVSERVER,
else `vorn-devserver` on PATH. The server takes free ports and reports them
on its standard output, so nothing is polled. The control channel admits only
a client that gives its key: a fresh random one, handed to the server in a
file only this user can read.
"""
import os
import secrets
import shutil
import socket
import subprocess
import tempfile
from typing import Any, Dict, Iterable, Optional, Sequence, TextIO, Tuple, cast

from ._times import seconds


class DevServerError(RuntimeError):
    """The server did not start, or a control command was refused."""


def find_executable() -> str:
    path = os.environ.get("VORN_DEVSERVER") or shutil.which("vorn-devserver")
    if not path:
        raise DevServerError("vorn-devserver not found: set VORN_DEVSERVER or put it on PATH")
    return path


def _csv_field(value: Any) -> str:
    text = str(value)
    if isinstance(value, str):
        return '"' + text.replace('"', '""') + '"'
    return text


class DevServer:
    """Starts vorn-devserver on free loopback ports.

    users: dict user -> password for Login; access: "open" or "login";
    seed: (name, time, value[, status]) rows stored before the first client
    (a str value makes a string point); args: further command-line options,
    such as ["--drop-after", "3"].
    """

    host: str
    port: int
    control_port: int

    def __init__(self, users: Optional[Dict[str, str]] = None, access: str = "open",
                 seed: Optional[Iterable[Sequence[Any]]] = None, args: Sequence[str] = (),
                 executable: Optional[str] = None) -> None:
        self._dir = tempfile.TemporaryDirectory(prefix="vorn-devserver-")
        self._key = secrets.token_hex(32)
        key_file = os.path.join(self._dir.name, "control.key")
        with open(os.open(key_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as f:
            f.write(self._key + "\n")
        command = [executable or find_executable(), "--port", "0", "--control-port", "0",
                   "--control-key-file", key_file, "--access", access]
        if users:
            path = os.path.join(self._dir.name, "users")
            with open(path, "w", encoding="utf-8") as f:
                f.writelines(f"{u} {p}\n" for u, p in users.items())
            command += ["--users", path]
        if seed:
            path = os.path.join(self._dir.name, "seed.csv")
            with open(path, "w", encoding="utf-8") as f:
                for row in seed:
                    time = seconds(row[1], 0, 2**32 - 1)
                    f.write(",".join([str(row[0]), str(time), _csv_field(row[2])] +
                                     [str(s) for s in row[3:]]) + "\n")
            command += ["--seed", path]
        command += list(args)
        self.host = "127.0.0.1"
        self._control: Optional[socket.socket] = None
        self._process = subprocess.Popen(command, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True)
        # Both are pipes: Popen made them.
        self._stdout = cast(TextIO, self._process.stdout)
        self._stderr = cast(TextIO, self._process.stderr)
        try:
            self.port, self.control_port = self._read_ports()
            self._control = socket.create_connection(("127.0.0.1", self.control_port))
            self._replies = self._control.makefile("r", encoding="utf-8", newline="\n")
            self.control("key " + self._key)
        except BaseException:
            self.stop()
            raise

    def _read_ports(self) -> Tuple[int, int]:
        """The server's port and control port, as it reports them."""
        port = control_port = 0
        for line in self._stdout:
            if line.startswith("vorn-devserver listening on "):
                port = int(line.rsplit(":", 1)[1])
            elif line.startswith("vorn-devserver control on "):
                control_port = int(line.rsplit(":", 1)[1])
            if port and control_port:
                return port, control_port
        self._process.wait()
        raise DevServerError(f"vorn-devserver did not start (status {self._process.returncode}): "
                             f"{self._stderr.read().strip()}")

    # -- control ----------------------------------------------------------

    def control(self, command: str) -> str:
        """Sends one control command; returns the text after "ok", raises
        DevServerError for an "error" reply."""
        if self._control is None:
            raise DevServerError(f"{command}: the server was stopped")
        self._control.sendall(command.encode("utf-8") + b"\n")
        reply = self._replies.readline().rstrip("\n")
        if reply == "ok" or reply.startswith("ok "):
            return reply[3:]
        shown = "key ..." if command.startswith("key ") else command
        raise DevServerError(f"{shown}: {reply or 'the control channel closed'}")

    def drop_all(self) -> None:
        """Closes every client connection now."""
        self.control("drop-all")

    def drop_after(self, packets: int) -> None:
        """Serves this many packets, then closes the next one's connection."""
        self.control(f"drop-after {int(packets)}")

    def stall_next(self, ms: Optional[int] = None) -> None:
        """Holds the next request that expects an answer ms milliseconds, or
        until release_stall() when ms is None."""
        self.control("stall-next hold" if ms is None else f"stall-next {int(ms)}")

    def release_stall(self) -> None:
        self.control("release-stall")

    def answer_next(self, status: int, count: int = 1) -> None:
        """Answers the next count requests with this status, unhandled."""
        self.control(f"answer-next {int(status)} {int(count)}")

    def cut_next_answer(self, packets: int) -> None:
        """Sends only this many packets of the next answer, then closes."""
        self.control(f"cut-next-answer {int(packets)}")

    def clear_faults(self) -> None:
        self.control("clear-faults")

    def access(self, mode: str) -> None:
        """"open" or "login"."""
        self.control(f"access {mode}")

    def list_packet_records(self, n: int) -> None:
        self.control(f"list-packet-records {int(n)}")

    def answer_delay_ms(self, ms: int) -> None:
        """Holds every answer ms milliseconds after its request arrived, as a
        slow link would; the connection is read on meanwhile (0: no delay)."""
        self.control(f"answer-delay-ms {int(ms)}")

    def counters(self) -> Dict[str, int]:
        """The server's counters as a dict name -> int."""
        pairs = (item.split("=", 1) for item in self.control("counters").split())
        return {name: int(value) for name, value in pairs}

    def wait(self, counter: str, value: int, timeout_ms: int = 10000) -> None:
        """Waits until the counter reaches value; DevServerError on timeout."""
        self.control(f"wait {counter} {int(value)} {int(timeout_ms)}")

    # -- lifetime ---------------------------------------------------------

    def stop(self) -> Optional[int]:
        """Stops the server (SIGTERM) and returns its exit status."""
        if self._control is not None:
            self._replies.close()
            self._control.close()
            self._control = None
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._stdout.close()
        self._stderr.close()
        self._dir.cleanup()
        return self._process.returncode

    def __enter__(self) -> "DevServer":
        return self

    def __exit__(self, *exc: object) -> None:
        self.stop()
