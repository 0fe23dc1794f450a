"""vorn-devserver's command line and the DevServer wrapper's controls."""
import os
import signal
import socket
import subprocess
import time

import pytest

from vornproxy import Client, VornError
from vornproxy.testing import DevServer, DevServerError, find_executable

T0 = 1_714_521_600


def run(*args):
    return subprocess.run([find_executable(), *args], capture_output=True, text=True, timeout=30)


def test_version_and_help():
    out = run("--version")
    assert out.returncode == 0 and out.stdout.startswith("vorn-devserver 1.")
    out = run("--help")
    assert out.returncode == 0 and "--control-port" in out.stdout


@pytest.mark.parametrize("args, message", [
    ([], "--port is required"),
    (["--port"], "missing value after --port"),
    (["--port=70000"], "bad port: 70000"),
    (["--port", "0", "--bogus", "1"], "unknown option --bogus"),
    (["--port", "0", "--bogus"], "unknown option --bogus"),  # not "missing value after"
    (["--bogus=1", "--port", "0"], "unknown option --bogus"),
    (["--port", "0", "--drop"], "unknown option --drop"),  # a prefix of --drop-after
    (["5000"], "unknown option 5000"),
    (["--port=0", "--drop-after=x"], "--drop-after x: error usage"),
    (["--port=0", "--answer-next=-7,0"], "--answer-next -7 0: error usage"),
    (["--port=0", "--seed=/nonexistent/seed.csv"], "cannot open /nonexistent/seed.csv"),
    (["--port=0", "--host", "localhost"], "--host takes an IPv4 address such as 127.0.0.1"),
    (["--port=0", "--host=127.0.0.256"], "--host takes an IPv4 address"),
])
def test_bad_options_exit_2_naming_the_fault(args, message):
    out = run(*args)
    assert out.returncode == 2
    # The fault first, then at most the way to the options: not the whole usage.
    lines = out.stderr.splitlines()
    assert message in lines[0]
    assert lines[1:] in ([], ["Run vorn-devserver --help for the options."])
    if "option" in message or "port" in message:
        assert lines[1:], "a usage error points to --help"


def test_a_taken_port_is_named_in_the_error():
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        out = run(f"--port={port}")
    assert out.returncode == 1
    assert f"port {port}:" in out.stderr
    assert "address already in use" in out.stderr


def test_sigint_stops_a_server_started_in_the_background_by_a_script():
    # A shell without job control starts `&` commands with SIGINT ignored.
    script = f"'{find_executable()}' --port 0 & echo $!; wait $!; echo status $?"
    shell = subprocess.Popen(["sh", "-c", script], stdout=subprocess.PIPE, text=True)
    try:
        pid = int(shell.stdout.readline())
        assert shell.stdout.readline().startswith("vorn-devserver listening on 127.0.0.1:")
        os.kill(pid, signal.SIGINT)
        rest = shell.stdout.read()
        assert "vorn-devserver stopped" in rest
        assert "status 0" in rest
    finally:
        shell.wait(timeout=30)


def test_seed_file_values_are_there_from_the_start():
    seed = [("Flow", T0, 1.5, 3), ("Flow", T0 + 60, 2.5), ("Mode", T0, "running"),
            ("Code", "2024-05-01T00:00:00Z", "0042")]
    with DevServer(seed=seed) as server, Client(server.host, server.port) as c:
        assert c.history("Flow", T0, T0 + 60)["value"].tolist() == [1.5, 2.5]
        assert c.history("Flow", T0, T0)["status"].tolist() == [3]
        assert c.read_strings(["Mode", "Code"])["value"].tolist() == ["running", "0042"]


def test_start_faults_apply_to_the_first_requests():
    with DevServer(args=["--answer-next=-7,2"]) as server, Client(server.host, server.port) as c:
        for _ in range(2):
            with pytest.raises(VornError) as info:
                c.performance()
            assert info.value.code == -7
        assert c.performance()["ConnectionsAccepted"] == 1


def status_of(call):
    try:
        call()
        return 0
    except VornError as e:
        return e.code


def wait_until_connected(client, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not client.connected:
        assert time.monotonic() < deadline, "the library did not reconnect"
        time.sleep(0.005)


def test_each_control_reaches_its_hook(vorn_devserver, vorn_client):
    server, c = vorn_devserver, vorn_client
    ping = c.performance

    server.answer_next(-9, count=2)
    assert [status_of(ping) for _ in range(3)] == [-9, -9, 0]
    server.answer_next(-9)
    server.clear_faults()
    assert status_of(ping) == 0

    server.access("login")
    assert status_of(ping) == -2
    server.access("open")

    server.answer_delay_ms(20)
    assert status_of(ping) == 0
    server.answer_delay_ms(0)

    server.list_packet_records(1)
    server.cut_next_answer(1)  # one counter per packet: the answer is cut short
    assert status_of(ping) == -1002
    server.wait("ConnectionsAccepted", 2)
    assert server.counters()["ConnectionsAccepted"] == 2

    # The server counts the new connection open before the library's
    # reconnect has finished with it: until then a call gets -1003 and sends
    # nothing, so the faults below would wait for a request that never comes.
    wait_until_connected(c)
    server.stall_next(1)  # a timed stall ends by itself
    assert status_of(ping) == 0
    server.drop_after(0)
    assert status_of(ping) == -1002
    server.wait("ConnectionsAccepted", 3)
    server.drop_all()
    assert status_of(ping) in (-1002, -1003)
    with pytest.raises(DevServerError, match="error timeout"):
        server.wait("ConnectionsAccepted", 99, timeout_ms=0)
    with pytest.raises(DevServerError, match="unknown command"):
        server.control("bogus")


def test_a_held_stall_waits_for_release(vorn_devserver, vorn_client):
    import threading

    vorn_devserver.stall_next()
    result = {}
    worker = threading.Thread(target=lambda: result.update(c=status_of(vorn_client.performance)))
    worker.start()
    vorn_devserver.wait("Requests.PerformanceCheck", 1)
    assert worker.is_alive()
    vorn_devserver.release_stall()
    worker.join()
    assert result["c"] == 0


def test_stop_reports_a_clean_exit():
    server = DevServer()
    assert server.stop() == 0
