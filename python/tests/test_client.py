"""The Client against a vorn-devserver process."""
import ctypes
import datetime as dt
import logging
import os
import subprocess
import sys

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
    dt.datetime(2024, 5, 1, tzinfo=UTC),
    dt.datetime(2024, 5, 1),  # no zone: UTC
    dt.datetime(2024, 5, 1, 2, tzinfo=dt.timezone(dt.timedelta(hours=2))),
    pd.Timestamp("2024-05-01T00:00:00Z"),
    pd.Timestamp("2024-05-01 00:00:00.999"),  # fractions drop
    np.datetime64("2024-05-01T00:00:00"),
    "2024-05-01T00:00:00Z",
])
def test_every_time_form_is_the_same_second(vorn_client, when):
    assert vorn_client.write("P", [when], [1.5]) is True
    df = vorn_client.read("P")
    assert df["time"][0] == pd.Timestamp(T0, unit="s", tz="UTC")
    hist = vorn_client.history("P", when, when)
    assert hist["value"].tolist() == [1.5]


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
    (lambda c: c.read_strings(["NoText"]), ["GetStringRTValueList", "no such point NoText"]),
    (lambda c: c.history("Gone", T0, T0 + 1), ["history of Gone", "no such point Gone"]),
    (lambda c: c.delete_point("Gone"), ["DeletePoint of Gone"]),
])
def test_errors_name_the_call_and_the_point(vorn_client, call, words):
    vorn_client.write("P", [T0], [1.0])
    with pytest.raises(VornError) as info:
        call(vorn_client)
    for w in words:
        assert w in str(info.value)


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


def test_an_answer_not_in_time_raises_transport_failure_saying_it_timed_out(vorn_devserver):
    messages = []
    vornproxy.set_log_handler(messages.append)
    try:
        with Client(vorn_devserver.host, vorn_devserver.port, timeout=0.2) as c:
            vorn_devserver.stall_next()
            with pytest.raises(VornError) as info:
                c.performance()
            vorn_devserver.release_stall()
            assert info.value.code == -1002
            timed_out = "VornProxyApi: no answer from the server for 200 ms: timed out"
            assert timed_out in messages
            assert info.value.cause == timed_out
            assert "timed out" in str(info.value)
    finally:
        vornproxy.set_log_handler(logging.getLogger("vornproxy").info)
    with pytest.raises(ValueError):
        Client(vorn_devserver.host, vorn_devserver.port, timeout=0)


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
        vornproxy.set_log_handler(logging.getLogger("vornproxy").info)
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
