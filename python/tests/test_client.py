"""The Client against a vorn-devserver process."""
import ctypes
import datetime as dt
import logging
import os
import subprocess
import sys
import time

import numpy as np
import pandas as pd
import pytest

import vornproxy
from vornproxy import Client, VornError
from vornproxy import client as client_module
from vornproxy.testing import DevServer

T0 = 1_714_521_600  # 2024-05-01T00:00:00Z
UTC = dt.timezone.utc


@pytest.mark.parametrize("when", [
    T0,
    np.int64(T0),
    np.uint32(T0),
    float(T0),
    T0 + 0.999,  # a fraction drops toward the past, as time.time() gives it
    np.float64(T0 + 0.5),
    np.float32(T0),
    dt.datetime(2024, 5, 1, tzinfo=UTC),
    dt.datetime(2024, 5, 1),  # no zone: UTC
    dt.datetime(2024, 5, 1, 2, tzinfo=dt.timezone(dt.timedelta(hours=2))),
    pd.Timestamp("2024-05-01T00:00:00Z"),
    pd.Timestamp("2024-05-01 00:00:00.999"),  # fractions drop
    np.datetime64("2024-05-01T00:00:00"),
    np.datetime64("2024-05-01", "D"),
    dt.date(2024, 5, 1),
    "2024-05-01T00:00:00Z",
    "2024-05-01",
    "2024-05-01 02:00:00+02:00",
    "2024-04-30T19:00:00-0500",
    "2024-05-01T00:00:00.75Z",
])
def test_every_time_form_is_the_same_second(vorn_client, when):
    assert vorn_client.write("P", [when], [1.5]) is True
    df = vorn_client.read("P")
    assert df["time"][0] == pd.Timestamp(T0, unit="s", tz="UTC")
    hist = vorn_client.history("P", when, when)
    assert hist["value"].tolist() == [1.5]


@pytest.mark.parametrize("times", [
    np.array([T0, T0 + 1.5, T0 + 2.25]),  # floats: seconds, never nanoseconds
    np.array([T0, T0 + 1, T0 + 2], dtype=np.uint32),
    np.array([T0, T0 + 1, T0 + 2], dtype=np.int32),
    [float(T0), float(T0 + 1), float(T0 + 2)],
    pd.Series(pd.to_datetime([T0, T0 + 1, T0 + 2], unit="s")),
    pd.date_range("2024-05-01 02:00:00", periods=3, freq="s", tz="Europe/Berlin"),
    np.array(["2024-05-01T00:00:00", "2024-05-01T00:00:01", "2024-05-01T00:00:02"],
             dtype="datetime64[s]"),
    ["2024-05-01T00:00:00Z", dt.datetime(2024, 5, 1, 0, 0, 1), T0 + 2],
])
def test_arrays_of_times_are_seconds_since_1970_utc(vorn_client, times):
    vorn_client.write("A", times, [1.0, 2.0, 3.0])
    got = vorn_client.history("A", float(T0) - 0.5, T0 + 10.0)
    assert got["time"].tolist() == list(pd.to_datetime([T0, T0 + 1, T0 + 2], unit="s", utc=True))


@pytest.mark.parametrize("call, error, words", [
    (lambda c: c.write("P", ["01/05/2024"], [1.0]), ValueError, ["times", "'01/05/2024'"]),
    (lambda c: c.write("P", ["yesterday"], [1.0]), ValueError, ["times", "'yesterday'"]),
    (lambda c: c.write("P", [float("nan")], [1.0]), ValueError, ["times", "NaN"]),
    (lambda c: c.write("P", [None], [1.0]), TypeError, ["times", "None"]),
    (lambda c: c.write("P", [True], [1.0]), TypeError, ["times"]),
    (lambda c: c.history("P", "01/05/2024", T0), ValueError, ["start", "'01/05/2024'"]),
    (lambda c: c.history("P", T0, "tomorrow"), ValueError, ["end", "'tomorrow'"]),
    (lambda c: c.history("P", T0, np.datetime64("NaT")), ValueError, ["end"]),
    (lambda c: c.history("P", T0, object()), TypeError, ["end"]),
])
def test_other_time_forms_are_refused_naming_the_argument(vorn_client, call, error, words):
    with pytest.raises(error) as info:
        call(vorn_client)
    message = str(info.value)
    for word in words:
        assert word in message
    if "NaN" not in words:
        assert "ISO 8601" in message and "seconds since 1970 UTC" in message


def test_write_read_and_history_round_trip(vorn_client):
    times = pd.date_range("2024-05-01", periods=5, freq="10s", tz="UTC")
    vorn_client.write("Flow", times, [1.0, 2.0, 3.0, 4.0, 5.0], statuses=[0, 1, 2, 3, 4])
    vorn_client.write("Level", [T0], [7.25])
    cur = vorn_client.read(["Flow", "Level"])
    assert list(cur.columns) == ["name", "time", "value", "status"]
    assert cur["name"].tolist() == ["Flow", "Level"]
    assert cur["value"].tolist() == [5.0, 7.25]
    assert cur["status"].tolist() == [4, 0]
    assert str(cur["time"].dt.tz) == "UTC"

    raw = vorn_client.history("Flow", T0, T0 + 40)
    assert raw["time"].tolist() == list(times)
    assert raw["value"].tolist() == [1.0, 2.0, 3.0, 4.0, 5.0]
    assert raw["status"].tolist() == [0, 1, 2, 3, 4]

    snap = vorn_client.history("Flow", T0 + 5, T0 + 35, mode="snap", interval=10)
    assert snap["value"].tolist() == [1.0, 2.0, 3.0, 4.0]
    snap_raw = vorn_client.history("Flow", T0, T0 + 40, mode="snap_raw",
                                   interval=dt.timedelta(seconds=20))
    assert snap_raw["value"].tolist() == [1.0, 3.0, 5.0]
    stat = vorn_client.history("Flow", T0, T0 + 39, mode="stat", interval=20)
    # The columns vornctl history --mode stat writes, without the name.
    assert list(stat.columns) == ["max_time", "max_value", "max_status", "min_time",
                                  "min_value", "min_status", "avg_time", "avg_value",
                                  "avg_status"]
    assert stat["min_value"].tolist() == [1.0, 3.0]
    assert stat["max_value"].tolist() == [2.0, 4.0]
    assert stat["avg_value"].tolist() == [1.5, 3.5]
    assert stat["max_time"].tolist() == [times[1], times[3]]


def test_strings_round_trip(vorn_client):
    texts = ["running", "stopped", "ünïcode", "x" * 250]
    vorn_client.write_strings("Mode", [T0, T0 + 1, T0 + 2, T0 + 3], texts, statuses=[1, 2, 3, 4])
    cur = vorn_client.read_strings(["Mode"])
    assert cur["value"].tolist() == ["x" * 199]  # cut to the field, leaving its NUL
    assert cur["status"].tolist() == [4]


def test_raw_history_is_one_request_whatever_its_length(vorn_devserver, vorn_client):
    # Three values share each second; the answer comes in many packets.
    times = np.repeat(np.arange(T0, T0 + 5000), 3)
    values = np.arange(times.size, dtype=float)
    vorn_client.write("Dense", times, values)
    before = vorn_devserver.counters().get("Requests.GetHistRaw", 0)
    got = vorn_client.history("Dense", T0, T0 + 4999)
    assert got["value"].tolist() == values.tolist()
    assert vorn_devserver.counters()["Requests.GetHistRaw"] == before + 1


def test_history_of_an_unknown_point_fails_and_an_empty_range_does_not(vorn_client):
    vorn_client.write("Known", [T0], [1.0])
    vorn_client.write_strings("Text", [T0], ["a"])
    for kind, mode in [("numeric", "raw"), ("numeric", "snap"), ("numeric", "stat"),
                       ("string", "raw"), ("image", "snap_raw")]:
        with pytest.raises(VornError) as info:
            vorn_client.history("Nowhere", T0, T0 + 10, mode=mode, kind=kind)
        assert info.value.code == -10
        assert "Nowhere" in str(info.value)
    assert vorn_client.history("Known", T0 + 100, T0 + 200).empty
    assert vorn_client.history("Text", T0 + 100, T0 + 200, kind="string").empty
    # A numeric point is not a string point.
    with pytest.raises(VornError):
        vorn_client.history("Known", T0, T0, kind="string")


def test_string_and_image_history(vorn_client, monkeypatch):
    monkeypatch.setitem(client_module._FIRST_PAYLOAD_ROOM, "string", 2)  # asked again, larger
    texts = [f"state {i}" for i in range(9)]
    vorn_client.write_strings("Mode", [T0 + 10 * i for i in range(9)], texts, statuses=range(9))
    raw = vorn_client.history("Mode", T0, T0 + 80, kind="string")
    assert raw["value"].tolist() == texts
    assert raw["status"].tolist() == list(range(9))
    snap = vorn_client.history("Mode", T0 + 5, T0 + 25, mode="snap", interval=10, kind="string")
    # String snapshots sample the values inside the range: the first sample
    # takes the range's first value.
    assert snap["value"].tolist() == ["state 1", "state 1", "state 2"]
    image = vornproxy.records.ImageValue(time=T0, status=7)
    image.data[:3] = [1, 2, 3]
    lib = vornproxy.library()
    assert lib.SendSingleImagePoint(vorn_client.key, b"Picture", ctypes.byref(image), 1) == 0
    got = vorn_client.history("Picture", T0, T0, kind="image")
    assert got["value"].tolist() == [b"\x01\x02\x03"]
    assert got["status"].tolist() == [7]


def test_a_million_records_come_back_whole(vorn_client):
    n = 1_000_000
    times = T0 + np.arange(n, dtype=np.int64)
    values = (np.arange(n) % 1000) * 0.5
    assert vorn_client.write("Big", times, values)
    got = vorn_client.history("Big", T0, T0 + n - 1)
    assert len(got) == n
    assert np.array_equal(got["value"].to_numpy(), values)
    assert got["time"].iloc[-1] == pd.Timestamp(T0 + n - 1, unit="s", tz="UTC")


@pytest.mark.parametrize("call, code", [
    (lambda c: c.read(["NoSuchPoint"]), -10),
    (lambda c: c.history("P", T0 + 1, T0), -1006),
    (lambda c: c.history("NoSuchPoint", T0, T0 + 1), -10),
    (lambda c: c.read(["n" * 200]), -1007),
    (lambda c: c.delete_point("NoSuchPoint"), -21),
])
def test_failures_raise_vorn_error_with_code_and_text(vorn_client, call, code):
    with pytest.raises(VornError) as info:
        call(vorn_client)
    assert info.value.code == code
    assert info.value.text
    assert str(code) in str(info.value)
    assert info.value.operation


@pytest.mark.parametrize("call, words", [
    (lambda c: c.read(["P", "NoSuchPoint"]), ["GetRTValueList", "no such point NoSuchPoint"]),
    (lambda c: c.read_strings(["NoText"]), ["GetStringRTValueList", "no such string point NoText"]),
    (lambda c: c.read_strings(["P"]), ["P is a numeric point, not a string one"]),
    (lambda c: c.read(["S", "P"]), ["S is a string point, not a numeric one"]),
    (lambda c: c.history("P", T0, T0, kind="string"), ["P is a numeric point, not a string one"]),
    (lambda c: c.history("Gone", T0, T0 + 1), ["history of Gone", "no such point Gone"]),
    (lambda c: c.delete_point("Gone"), ["DeletePoint of Gone"]),
])
def test_errors_name_the_call_and_the_point(vorn_client, call, words):
    vorn_client.write("P", [T0], [1.0])
    vorn_client.write_strings("S", [T0], ["on"])
    with pytest.raises(VornError) as info:
        call(vorn_client)
    for w in words:
        assert w in str(info.value)


@pytest.mark.parametrize("unknown_at", [
    [7, 50_000, 99_999],  # spread over the list
    [1000, 1001, 1002],  # in one request
    list(range(0, 100_000, 10_000)),  # ten of them
])
def test_a_list_read_finds_unknown_names_with_a_few_requests(unknown_at):
    n = 100_000
    names = [f"Plant.P{i}" for i in range(n)]
    with DevServer(seed=[(name, T0, 1.0) for name in names]) as server:
        for i in unknown_at:
            names[i] = f"Typo.P{i}"
        with Client(server.host, server.port) as c:
            before = server.counters()
            started = time.perf_counter()
            with pytest.raises(VornError) as info:
                c.read(names)
            seconds_taken = time.perf_counter() - started
            after = server.counters()
    requests = {k: after.get(k, 0) - before.get(k, 0) for k in
                ("Requests.GetRTValueList", "Requests.GetRTValue", "Requests.GetStringRTValue")}
    print(f"{len(unknown_at)} unknown of {n}: {seconds_taken:.2f} s, {requests}")
    assert info.value.code == -10
    assert info.value.unknown == [f"Typo.P{i}" for i in unknown_at]
    assert info.value.names == names
    # Every name asked about once, plus a few requests for each unknown name.
    per_read = -(-n // 118)
    assert requests["Requests.GetRTValueList"] <= per_read + 10 * len(unknown_at)
    assert requests["Requests.GetRTValue"] == 0
    message = str(info.value)
    assert len(message) < 400
    assert f"GetRTValueList of 100000 names ({names[0]}, {names[1]}" in message
    assert "and 99995 more)" in message
    shown = ", ".join(f"Typo.P{i}" for i in unknown_at[:5])
    more = f" and {len(unknown_at) - 5} more" if len(unknown_at) > 5 else ""
    assert f"no such point {shown}{more}" in message


def test_errors_name_the_server_and_user_and_say_why():
    with DevServer(users={"alice": "s3cret"}, access="login") as server:
        with pytest.raises(VornError) as info:
            Client(server.host, server.port, user="alice", password="wrong")
        assert f"Login as alice on 127.0.0.1:{server.port}" in str(info.value)
        assert "login refused" in str(info.value)
        dead = server.port
    with pytest.raises(VornError) as info:
        Client("127.0.0.1", dead)
    assert info.value.code == -1003
    assert f"ConnectToServer 127.0.0.1:{dead}" in str(info.value)
    assert "refused" in info.value.cause


def _until_connected(client):
    deadline = time.monotonic() + 10
    while not client.connected:
        assert time.monotonic() < deadline, "the library did not reconnect"
        time.sleep(0.01)


def _default_routing():
    vornproxy.set_log_handler(vornproxy._library._to_logging)


@pytest.mark.parametrize("handler", ["logging", "silenced", "collected"])
def test_an_error_carries_the_cause_of_its_own_call(vorn_devserver, handler):
    messages = []
    vornproxy.set_log_handler({"logging": vornproxy._library._to_logging, "silenced": None,
                               "collected": messages.append}[handler])
    timed_out = "no answer from the server for 200 ms: timed out"
    try:
        with Client(vorn_devserver.host, vorn_devserver.port, timeout=0.2) as c:
            vorn_devserver.stall_next()
            with pytest.raises(VornError) as info:
                c.read(["P"])
            vorn_devserver.release_stall()
            assert info.value.code == -1002
            assert info.value.cause == timed_out
            _until_connected(c)  # reconnected in the background
            # The next failure has a cause of its own, never the timeout's.
            vorn_devserver.drop_after(0)
            with pytest.raises(VornError) as info:
                c.performance()
            assert info.value.code == -1002
            assert info.value.cause == "the connection to the server was lost"
            _until_connected(c)
            # A failure without an account of its own has no cause.
            vorn_devserver.answer_next(-21)
            with pytest.raises(VornError) as info:
                c.performance()
            assert info.value.code == -21 and info.value.cause is None
        port = vorn_devserver.port
        vorn_devserver.stop()
        with pytest.raises(VornError) as info:
            Client("127.0.0.1", port)
        assert info.value.code == -1003
        assert info.value.cause == (f"connect to 127.0.0.1:{port} failed: refused (nothing "
                                    "listens on that port)")
        if handler == "collected":
            assert "VornProxyApi: " + timed_out in messages
    finally:
        _default_routing()
    with pytest.raises(ValueError):
        Client("127.0.0.1", port, timeout=0)


def test_a_user_without_a_password_is_refused_before_anything_is_sent(vorn_devserver,
                                                                      monkeypatch):
    monkeypatch.delenv("VORN_PASSWORD", raising=False)
    with pytest.raises(ValueError, match="no password for user alice"):
        Client(vorn_devserver.host, vorn_devserver.port, user="alice")
    assert vorn_devserver.counters()["ConnectionsAccepted"] == 0


def test_server_status_and_lost_connection(vorn_devserver, vorn_client):
    vorn_devserver.answer_next(-21)
    with pytest.raises(VornError) as info:
        vorn_client.read(["P"])
    assert info.value.code == -21
    vorn_devserver.drop_after(0)
    with pytest.raises(VornError) as info:
        vorn_client.performance()
    assert info.value.code == vornproxy.records.CONSTANTS["VORN_E_TRANSPORT"]
    vorn_devserver.wait("ConnectionsAccepted", 2)  # the library reconnects by itself


def test_login_and_access():
    with DevServer(users={"alice": "s3cret"}, access="login") as server:
        with pytest.raises(VornError) as info:
            Client(server.host, server.port, user="alice", password="wrong")
        assert info.value.code == -1
        with Client(server.host, server.port, user="alice", password="s3cret") as c:
            assert c.performance()["ConnectionsAccepted"] == 2
        with Client(server.host, server.port) as c:  # no login
            with pytest.raises(VornError) as info:
                c.performance()
            assert info.value.code == -2


def test_points_lists_definitions_in_pages(vorn_client, monkeypatch):
    monkeypatch.setattr(client_module, "_POINT_PAGE", 2)
    for name in ["B.x", "A.y", "A.x", "C.z", "A.z"]:
        vorn_client.create_point(name, description=f"{name} desc", unit="m3/h")
    vorn_client.write("A.x", [T0], [3.5])
    pts = vorn_client.points()
    assert pts["name"].tolist() == ["A.x", "A.y", "A.z", "B.x", "C.z"]
    assert pts["unit"].unique().tolist() == ["m3/h"]
    assert pts.loc[0, "description"] == "A.x desc"
    assert vorn_client.points("A.")["name"].tolist() == ["A.x", "A.y", "A.z"]
    vorn_client.delete_point("A.y")
    assert "A.y" not in vorn_client.points()["name"].tolist()


def test_close_gives_the_key_back(vorn_devserver):
    with Client(vorn_devserver.host, vorn_devserver.port) as c:
        key = c.key
        assert c.connected
    assert not c.connected
    with pytest.raises(ValueError):
        c.read(["P"])
    assert vornproxy.library().IsConnected(key) == 0


def test_statistics_is_the_delivery_report_as_a_dict(vorn_devserver, tmp_path):
    with Client(vorn_devserver.host, vorn_devserver.port, cache_dir=str(tmp_path)) as c:
        c.write("P", [1714521600], [1.5])
        report = c.statistics()
        assert report["started"] is True and report["connected"] is True
        assert report["caching"] is True and report["cache_files"] == 0
        assert report["cache_sync_ms"] == 1000
        assert list(report)[:3] == ["started", "connected", "since"]
        assert vornproxy.library().VornSetCacheSync(c.key, 0) == 0
        assert c.statistics()["cache_sync_ms"] == 0


def test_library_messages_go_to_a_python_handler(vorn_devserver, capfd):
    messages = []
    vornproxy.set_log_handler(messages.append)
    try:
        Client(vorn_devserver.host, vorn_devserver.port).close()
        assert messages == ["VornProxyApi dispose."]
        vornproxy.set_log_handler(None)
        Client(vorn_devserver.host, vorn_devserver.port).close()
        assert len(messages) == 1
        assert "dispose" not in capfd.readouterr().out
    finally:
        _default_routing()
    assert vornproxy.library_version() == vornproxy.__version__


def _environment():
    """This environment without VORN_LOG, with this package on the path."""
    env = {k: v for k, v in os.environ.items() if k != "VORN_LOG"}
    env["PYTHONPATH"] = os.path.dirname(os.path.dirname(os.path.abspath(client_module.__file__)))
    return env


# A script that prints its results: the library's messages must not mix in.
SCRIPT = """
import logging, sys
import vornproxy
if sys.argv[2] == "logging":
    logging.basicConfig(level=logging.INFO, stream=sys.stderr, format="%(name)s %(message)s")
c = vornproxy.Client("127.0.0.1", int(sys.argv[1]))
c.write("P", [1714521600], [1.5])
print(c.read(["P"]).to_csv(index=False), end="")
c.close()
"""


@pytest.mark.parametrize("setup, env, stderr_has", [
    ("quiet", {}, None),  # logging not configured: nothing shown
    ("logging", {}, "vornproxy VornProxyApi dispose."),
    ("quiet", {"VORN_LOG": "stderr"}, "VornProxyApi dispose."),  # the library's own routing
])
def test_messages_go_to_logging_from_import(vorn_devserver, setup, env, stderr_has):
    done = subprocess.run([sys.executable, "-c", SCRIPT, str(vorn_devserver.port), setup],
                          capture_output=True, text=True, timeout=60,
                          env={**_environment(), **env})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "name,time,value,status\nP,2024-05-01 00:00:00+00:00,1.5,0\n"
    if stderr_has is None:
        assert done.stderr == ""
    else:
        assert stderr_has in done.stderr


# A host whose cache directory others may write: the server goes away and
# the writes fill the memory. Prints the refusal's code and cause.
CACHE_SCRIPT = """
import sys
import numpy as np
import vornproxy
from vornproxy.testing import DevServer
server = DevServer()
c = vornproxy.Client("127.0.0.1", server.port, cache_dir=sys.argv[1])
server.stop()
try:
    for _ in range(100):
        c.write("P", 1714521600 + np.arange(65535), np.zeros(65535))
except vornproxy.VornError as e:
    print(e.code)
    print(e.cause)
"""


def test_a_refused_cache_directory_says_why_to_the_caller_and_as_a_warning(tmp_path):
    cache = tmp_path / "cache"
    cache.mkdir()
    cache.chmod(0o777)
    done = subprocess.run([sys.executable, "-c", CACHE_SCRIPT, str(cache)], capture_output=True,
                          text=True, timeout=120, env=_environment())
    assert done.returncode == 0, done.stderr
    code, cause = done.stdout.splitlines()
    assert code == "-1010"
    assert cause.startswith(f"cache directory {cache} is writable by group or others: not used")
    assert cause.endswith("to use it, let only its owner write to it (chmod go-w on it)")
    # Shown without any logging set up: a warning, once.
    assert done.stderr.count(f"cache directory {cache} is writable by group or others") == 1
    assert os.listdir(cache) == []


def test_a_bad_vorn_lib_names_the_path(tmp_path):
    missing = str(tmp_path / "nowhere" / "libVornProxyApi.so.1")
    done = subprocess.run([sys.executable, "-c", "import vornproxy; vornproxy.library()"],
                          capture_output=True, text=True, timeout=60,
                          env={**_environment(), "VORN_LIB": missing})
    assert done.returncode != 0
    assert f"VORN_LIB names {missing}" in done.stderr


@pytest.mark.parametrize("call, error", [
    (lambda c: c.write("P", [T0, T0 + 1], [1.0]), ValueError),  # lengths differ
    (lambda c: c.write("P", [T0], [1.0], statuses=[70000]), ValueError),
    (lambda c: c.write("P", [-1], [1.0]), ValueError),
    (lambda c: c.write("P", [2**32], [1.0]), ValueError),
    (lambda c: c.history("P", True, T0), TypeError),
    (lambda c: c.history("P", T0, 2**31), ValueError),
    (lambda c: c.history("P", T0, T0 + 9, mode="average"), ValueError),
    (lambda c: c.history("P", T0, T0 + 9, kind="vector"), ValueError),
    (lambda c: c.history("P", T0, T0 + 9, mode="stat", interval=5, kind="string"), ValueError),
    (lambda c: c.history("P", T0, T0 + 9, mode="snap", interval=0), ValueError),
    (lambda c: c.history("P", T0, T0 + 9, mode="snap", interval=1.5), ValueError),
    (lambda c: c.history("P", T0, T0 + 9, mode="snap", interval="soon"), ValueError),
    (lambda c: c.history("P", T0, T0 + 9, mode="snap", interval="500ms"), ValueError),
    (lambda c: c.write("", [T0], [1.0]), ValueError),  # names no point: the server drops it
    (lambda c: c.read(["P", ""]), ValueError),
    (lambda c: c.write(None, [T0], [1.0]), TypeError),
    (lambda c: c.write_strings("S", [T0, T0 + 1], [5, 300]), TypeError),  # not texts
    (lambda c: c.write_strings("S", [T0], [None]), TypeError),
    (lambda c: c.write_strings("S", [T0], ["on\0off"]), ValueError),  # would be cut at the NUL
    (lambda c: c.write_strings("S", [T0], [b"on\0"]), ValueError),
])
def test_bad_arguments_are_refused_before_the_library_is_called(vorn_devserver, vorn_client,
                                                               call, error):
    with pytest.raises(error):
        call(vorn_client)
    assert "Requests.SendSinglePoint" not in vorn_devserver.counters()
    assert vorn_client.read([]).empty


@pytest.mark.parametrize("call", [
    lambda c: c.write("TARGET\0.sandbox", [T0], [9.0]),
    lambda c: c.write(b"TARGET\0.sandbox", [T0], [9.0]),
    lambda c: c.write_strings("TARGET\0", [T0], ["x"]),
    lambda c: c.read(["P", "TARGET\0"]),
    lambda c: c.history("TARGET\0.x", T0, T0),
    lambda c: c.points("TARGET\0"),
    lambda c: c.create_point("TARGET\0.x"),
    lambda c: c.create_point("Q", description="a\0b"),
    lambda c: c.delete_point("TARGET\0.x"),
])
def test_a_name_with_nul_is_refused_not_cut(vorn_devserver, vorn_client, call):
    # The library reads names up to their first NUL: "TARGET\0.sandbox"
    # would reach TARGET.
    vorn_client.create_point("TARGET")
    vorn_client.write("TARGET", [T0], [1.0])
    with pytest.raises(ValueError, match="NUL"):
        call(vorn_client)
    assert vorn_client.history("TARGET", T0, T0)["value"].tolist() == [1.0]
    assert vorn_client.points()["name"].tolist() == ["TARGET"]


@pytest.mark.parametrize("port, error", [
    (70000, ValueError),  # would wrap to 4464
    (65536, ValueError),
    (0, ValueError),
    (-1, ValueError),
    ("5000", TypeError),
    (5000.0, TypeError),
    (True, TypeError),
])
def test_ports_outside_1_to_65535_are_refused(vorn_devserver, port, error):
    with pytest.raises(error, match="port"):
        Client(vorn_devserver.host, port)
    assert "ConnectionsAccepted" not in vorn_devserver.counters() or \
        vorn_devserver.counters()["ConnectionsAccepted"] == 0


def test_a_cache_dir_with_nul_is_refused_not_cut(vorn_devserver, tmp_path):
    with pytest.raises(ValueError, match="cache_dir contains a NUL"):
        Client(vorn_devserver.host, vorn_devserver.port, cache_dir=f"{tmp_path}\0/elsewhere")
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("interval, samples", [
    (3600, 3),
    (3600.0, 3),
    (np.int32(3600), 3),
    (dt.timedelta(hours=1), 3),
    (np.timedelta64(60, "m"), 3),
    (pd.Timedelta("1h"), 3),
    ("1h", 3),
    ("60min", 3),
    ("PT30M", 5),
])
def test_intervals_take_the_documented_forms(vorn_client, interval, samples):
    vorn_client.write("I", [T0], [1.0])
    got = vorn_client.history("I", T0, T0 + 7200, mode="snap", interval=interval)
    assert len(got) == samples


def test_history_keeps_8_significant_digits(vorn_client):
    vorn_client.write("D", [T0, T0 + 1], [123456.789012345, 0.000123456789])
    assert vorn_client.history("D", T0, T0 + 1)["value"].tolist() == [123456.79, 0.00012345679]
    assert vorn_client.read("D")["value"].tolist() == [0.000123456789]


def test_login_texts_with_nul_are_refused_without_showing_them():
    with DevServer(users={"alice": "s3cret"}, access="login") as server:
        for user, password in [("alice\0x", "s3cret"), ("alice", "s3cret\0guess")]:
            with pytest.raises(ValueError) as info:
                Client(server.host, server.port, user=user, password=password)
            assert "guess" not in str(info.value)
        assert "Requests.Login" not in server.counters()


def test_a_name_not_valid_in_the_encoding_round_trips(vorn_client):
    raw = b"Ofen.\xe4\xff"  # Latin-1 bytes: not UTF-8
    vorn_client.create_point(raw)
    vorn_client.write(raw, [T0], [2.5])
    name = vorn_client.points("Ofen.")["name"].tolist()[0]
    assert name.encode("utf-8", "surrogateescape") == raw
    assert vorn_client.history(name, T0, T0)["value"].tolist() == [2.5]
    assert vorn_client.read([name])["value"].tolist() == [2.5]
    vorn_client.delete_point(name)
    assert vorn_client.points("Ofen.").empty
