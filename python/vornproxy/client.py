"""The Pythonic layer over the C interface: one Client per communication key.

    with Client("127.0.0.1", 5000, user="operator", password=secret) as c:
        c.write("Plant.Flow", times, values)
        df = c.history("Plant.Flow", start, end)

Results come as pandas DataFrames; history lands in numpy structured arrays
whose memory the library fills directly, so a million records cost no
Python loop. Failures raise VornError with the library's code and text.
"""
from __future__ import annotations

import ctypes
import json
import os
from typing import Any, Iterable, Optional, Sequence, Union

import numpy as np
import pandas as pd

from . import _declarations as decl
from ._library import VornError, check, last_message, library
from ._records import dtype_of
from ._times import seconds, seconds_array, timestamps

_U32_MAX = 2**32 - 1
_I32_MIN, _I32_MAX = -(2**31), 2**31 - 1
_U16_MAX = 2**16 - 1
_E = decl.CONSTANTS
# Streamed writes that could not leave now: their values wait in the send
# buffer or a cache file and go out later, so they must not be sent again.
_KEPT_FOR_LATER = (_E["VORN_E_TRANSPORT"], _E["VORN_E_NO_CONNECTION"])
_POINT_PAGE = 1000
# The first string or image history read has room for this many records; an
# answer that does not fit is asked again with twice the room.
_FIRST_PAYLOAD_ROOM = {"string": 4096, "image": 64}
_NO_SUCH_POINT = -10

Names = Union[str, bytes, Iterable[Union[str, bytes]]]

NUMERIC = dtype_of(decl.NumericValue)
STRING = dtype_of(decl.StringValue)
IMAGE = dtype_of(decl.ImageValue)
STATISTICS = dtype_of(decl.StatisticsValue)
POINT = dtype_of(decl.PointInfo)
PERFORMANCE = dtype_of(decl.PerformanceInfo)

_HISTORY_MODES = ("raw", "snap", "snap_raw", "stat")
# The reads of each kind and mode (numeric raw streams, see _raw_history).
_HISTORY_READS = {
    ("numeric", "snap"): ("GetHistSnap", NUMERIC, decl.NumericValue),
    ("numeric", "snap_raw"): ("GetHistSnapRaw", NUMERIC, decl.NumericValue),
    ("numeric", "stat"): ("GetHistStat", STATISTICS, decl.StatisticsValue),
    ("string", "raw"): ("GetStringHistRaw", STRING, decl.StringValue),
    ("string", "snap"): ("GetStringHistSnap", STRING, decl.StringValue),
    ("string", "snap_raw"): ("GetStringHistSnapRaw", STRING, decl.StringValue),
    ("image", "raw"): ("GetImageHistRaw", IMAGE, decl.ImageValue),
    ("image", "snap"): ("GetImageHistSnap", IMAGE, decl.ImageValue),
    ("image", "snap_raw"): ("GetImageHistSnapRaw", IMAGE, decl.ImageValue),
}
# The real-time read that tells whether a point of a kind exists.
_CURRENT_READS = {
    "numeric": ("GetRTValue", decl.NumericValue),
    "string": ("GetStringRTValue", decl.StringValue),
    "image": ("GetImageRTValue", decl.ImageValue),
}
# A -1 after Login is the server refusing it; the same code also means "no
# data" from the history decoder, so the text alone does not say which.
_LOGIN_REFUSED = "login refused: unknown user or wrong password"


def _ptr(arr, record):
    return arr.ctypes.data_as(ctypes.POINTER(record))


def _name(text, encoding, what="a name"):
    """A text for the library: the C interface reads it up to its first NUL,
    so a NUL inside would silently make it another name ("TARGET\\0.x" would
    be "TARGET"): refused. A name read from the server that was not valid in
    the encoding comes back as it went out (surrogateescape)."""
    data = text.encode(encoding, "surrogateescape") if isinstance(text, str) else bytes(text)
    if b"\0" in data:
        raise ValueError(f"{what} contains a NUL byte, where the library would end it")
    return data


def _texts(column, encoding):
    """A fixed char field of a structured array as Python strings."""
    return np.char.decode(column, encoding, "replace")


def _name_texts(column, encoding):
    """Point names from the server as Python strings that _name turns back
    into the same bytes, also where they are not valid in the encoding."""
    return np.char.decode(column, encoding, "surrogateescape")


def _names(names):
    return [names] if isinstance(names, (str, bytes)) else list(names)


def _shown(name):
    return name.decode("utf-8", "replace") if isinstance(name, bytes) else str(name)


def _image_bytes(data):
    """An image value's bytes: its data up to the last non-zero byte."""
    raw = bytes(data)
    return raw.rstrip(b"\0")


class Client:
    """A connection to the server through one communication key.

    Client(host, port, user=None, password=None, cache_dir=None, cache_cap_mb=100,
           encoding="utf-8", timeout=None)

    Connects at once and, with a user, logs in; the password defaults to the
    environment variable VORN_PASSWORD, and a user with neither is refused
    before anything is sent. With cache_dir, writes that cannot be delivered
    are kept in cache files there (at most cache_cap_mb MiB) and replayed once
    the server is reachable again. Use it as a context manager, or call
    close(). Texts travel in `encoding` (default UTF-8). `timeout` (seconds)
    bounds the connect and every wait for the server's answer: a call whose
    answer does not come in time raises VornError -1002 (the library
    reconnects in the background); None keeps the library's bounds (a
    connect 10 s, an answer five waits of 60 s).
    """

    def __init__(self, host: str, port: int, user: Optional[str] = None,
                 password: Optional[str] = None, cache_dir: Optional[str] = None,
                 cache_cap_mb: int = 100, encoding: str = "utf-8",
                 timeout: Optional[float] = None) -> None:
        self._key = None
        if user is not None and password is None:
            password = os.environ.get("VORN_PASSWORD")
            if password is None:
                raise ValueError(f"no password for user {user}: pass password= or set "
                                 "VORN_PASSWORD")
        bound_ms = 0
        if timeout is not None:
            if not 0 < timeout <= _I32_MAX / 1000:
                raise ValueError("timeout is a positive number of seconds")
            bound_ms = max(1, int(timeout * 1000))
        self._lib = library()
        self._encoding = encoding
        key = ctypes.c_uint32()
        cache = os.fsencode(cache_dir) if cache_dir else b""
        check(self._lib.InitCommunicationKey(ctypes.byref(key), 1 if cache_dir else 0, cache,
                                             int(cache_cap_mb)), "InitCommunicationKey")
        self._key = key.value
        try:
            if bound_ms:
                check(self._lib.VornSetTimeouts(self._key, bound_ms, bound_ms), "VornSetTimeouts")
            last_message()  # forget an older message of this thread
            rc = self._lib.ConnectToServer(self._key, _name(host, encoding, "the host"), int(port))
            if rc != 0:
                raise VornError(rc, f"ConnectToServer {host}:{port}", last_message())
            if user is not None:
                rc = self._lib.Login(self._key, _name(user, encoding, "the user"),
                                     _name(password, encoding, "the password"))
                if rc != 0:
                    raise VornError(rc, f"Login as {user} on {host}:{port}",
                                    _LOGIN_REFUSED if rc == -1 else None)
        except BaseException:
            self.close()
            raise

    # -- lifetime ---------------------------------------------------------

    def close(self) -> None:
        """Gives the key back; waiting writes are flushed when possible."""
        if self._key is not None:
            self._lib.DisposeKey(self._key)
            self._key = None

    def __enter__(self) -> Client:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    @property
    def key(self) -> int:
        """The communication key, for calls through vornproxy.library()."""
        if self._key is None:
            raise ValueError("the client is closed")
        return self._key

    @property
    def connected(self) -> bool:
        return self._key is not None and self._lib.IsConnected(self._key) == 1

    def statistics(self) -> dict[str, Any]:
        """The key's delivery report (VornGetStatistics) as a dict: connected
        and since when, bytes waiting and unconfirmed, cache files and bytes,
        replays, reconnections, confirmations, values not kept."""
        size = 1024
        while True:
            buf = ctypes.create_string_buffer(size)
            code = self._lib.VornGetStatistics(self.key, buf, size)
            if code != _E["VORN_E_INVALID_ARGUMENT"]:
                check(code, "VornGetStatistics")
                return json.loads(buf.value.decode("ascii"))
            # Too small: the text is the size needed.
            size = max(int(buf.value or 0), size * 2)

    # -- writes -----------------------------------------------------------

    def _records(self, dtype, times, values, statuses):
        secs = seconds_array(times, 0, _U32_MAX)
        values = np.asarray(values).ravel()
        if statuses is None:
            statuses = np.zeros(secs.size, dtype=np.uint16)
        statuses = np.asarray(statuses).ravel()
        if not secs.size == values.size == statuses.size:
            raise ValueError("times, values and statuses differ in length")
        if statuses.size and (statuses.min() < 0 or statuses.max() > _U16_MAX):
            raise ValueError("a status is 0 to 65535")
        rec = np.zeros(secs.size, dtype=dtype)
        rec["time"] = secs
        rec["status"] = statuses
        return rec, values

    def _send(self, function, record, name, rec):
        """Sends rec in calls of at most 65535 values. True when all left now,
        False when some wait for a later write (do not send them again)."""
        fn = getattr(self._lib, function)
        sent_now = True
        for first in range(0, rec.size, _U16_MAX):
            part = rec[first:first + _U16_MAX]
            rc = fn(self.key, _name(name, self._encoding), _ptr(part, record), part.size)
            if rc in _KEPT_FOR_LATER:
                sent_now = False
            else:
                check(rc, f"{function} of {_shown(name)}")
        return sent_now

    def write(self, name: str, times: Any, values: Any, statuses: Any = None) -> bool:
        """Writes numeric values of one point (a streamed write).

        Returns True when the values left at once, False when they wait in
        the send buffer or a cache file and go out with a later write; do not
        send those again. Raises VornError for a refusal."""
        rec, values = self._records(NUMERIC, times, values, statuses)
        rec["value"] = values.astype(np.float64)
        return self._send("SendSinglePoint", decl.NumericValue, name, rec)

    def write_strings(self, name: str, times: Any, values: Sequence[Union[str, bytes]],
                      statuses: Any = None) -> bool:
        """Writes string values of one point; a text longer than 199 bytes is
        cut. Returns as write()."""
        rec, values = self._records(STRING, times, values, statuses)
        rec["value"] = np.array([v.encode(self._encoding) if isinstance(v, str) else bytes(v)
                                 for v in values], dtype=STRING["value"])
        return self._send("SendSingleStringPoint", decl.StringValue, name, rec)

    # -- current values ---------------------------------------------------

    def _read(self, function, dtype, record, names):
        names = _names(names)
        out = np.zeros(len(names), dtype=dtype)
        if names:
            arg = (ctypes.c_char_p * len(names))(*[_name(n, self._encoding) for n in names])
            rc = getattr(self._lib, function)(self.key, arg, _ptr(out, record), len(names))
            if rc != 0:
                raise VornError(rc, f"{function} of {', '.join(_shown(n) for n in names)}",
                                self._unknown_among(names, function) if rc == _NO_SUCH_POINT
                                else None)
        return names, out

    def _unknown_among(self, names, function):
        """Which of the names the server does not know, read one by one."""
        kind = "string" if "String" in function else "image" if "Image" in function else "numeric"
        unknown = [_shown(n) for n in names if not self._known(n, kind)]
        return f"no such point {', '.join(unknown)}" if unknown else None

    def _known(self, name, kind):
        """Whether the server knows the point: its real-time read does not
        answer -10."""
        function, record = _CURRENT_READS[kind]
        value = record()
        rc = getattr(self._lib, function)(self.key, _name(name, self._encoding),
                                          ctypes.byref(value))
        return rc != _NO_SUCH_POINT

    def read(self, names: Names) -> pd.DataFrame:
        """Current values of one or many numeric points: a DataFrame with the
        columns name, time (UTC), value, status, one row per name."""
        names, out = self._read("GetRTValueList", NUMERIC, decl.NumericValue, names)
        return pd.DataFrame({"name": names, "time": timestamps(out["time"]),
                             "value": out["value"], "status": out["status"]})

    def read_strings(self, names: Names) -> pd.DataFrame:
        """Current values of string points, as read()."""
        names, out = self._read("GetStringRTValueList", STRING, decl.StringValue, names)
        return pd.DataFrame({"name": names, "time": timestamps(out["time"]),
                             "value": _texts(out["value"], self._encoding),
                             "status": out["status"]})

    # -- history ----------------------------------------------------------

    def history(self, name: str, start: Any, end: Any, mode: str = "raw",
                interval: Any = None, kind: str = "numeric") -> pd.DataFrame:
        """History of a point from start to end (both included).

        mode "raw": every stored value; "snap": one value per sample time
        start, start + interval, ... (the latest at or before it);
        "snap_raw": the values stamped exactly on a sample time; "stat"
        (numeric only): maximum, minimum and average of each whole interval.
        interval is in seconds (or a timedelta); None means the whole range
        as one. kind is "numeric", "string" or "image".

        Returns a DataFrame: time (UTC), value, status, where value is a
        float, a str or the image's bytes (its data up to the last non-zero
        byte); for "stat" the columns max_time, max_value, max_status,
        min_time, min_value, min_status, avg_time, avg_value, avg_status (the
        names vornctl uses). A point the server does not know raises
        VornError with code -10; a known point without values in the range
        gives an empty frame."""
        if mode not in _HISTORY_MODES:
            raise ValueError(f"mode is one of {', '.join(_HISTORY_MODES)}")
        if kind not in _CURRENT_READS:
            raise ValueError(f"kind is one of {', '.join(_CURRENT_READS)}")
        if mode == "stat" and kind != "numeric":
            raise ValueError("stat is for numeric points")
        start = seconds(start, _I32_MIN, _I32_MAX)
        end = seconds(end, _I32_MIN, _I32_MAX)
        if start > end:
            raise VornError(_E["VORN_E_TIME_RANGE"], f"history of {_shown(name)}")
        if kind == "numeric" and mode == "raw":
            out = self._raw_history(name, start, end)
        elif mode == "raw":
            out = self._payload_raw_history(name, start, end, kind)
        else:
            out = self._sampled_history(name, start, end, kind, mode,
                                        self._interval(interval, start, end))
        if out.size == 0 and not self._known(name, kind):
            raise VornError(_NO_SUCH_POINT, f"history of {_shown(name)}",
                            f"no such {'' if kind == 'numeric' else kind + ' '}point "
                            f"{_shown(name)}")
        if mode == "stat":
            columns = {}
            for short, field in (("max", "maximum"), ("min", "minimum"), ("avg", "average")):
                columns[f"{short}_time"] = timestamps(out[field]["time"])
                columns[f"{short}_value"] = out[field]["value"]
                columns[f"{short}_status"] = out[field]["status"]
            return pd.DataFrame(columns)
        if kind == "string":
            values = _texts(out["value"], self._encoding)
        elif kind == "image":
            values = [_image_bytes(v) for v in out["data"]]
        else:
            values = out["value"]
        return pd.DataFrame({"time": timestamps(out["time"]), "value": values,
                             "status": out["status"]})

    @staticmethod
    def _interval(interval, start, end):
        if interval is None:
            return end - start + 1
        if hasattr(interval, "total_seconds"):
            interval = int(interval.total_seconds())
        interval = int(interval)
        if interval < 1:
            raise ValueError("interval is at least one second")
        return min(interval, end - start + 1)

    def _sampled_history(self, name, start, end, kind, mode, interval):
        function, dtype, record = _HISTORY_READS[(kind, mode)]
        # One record per sample time (per whole interval for statistics).
        capacity = (end - start) // interval + 1
        out = np.zeros(capacity, dtype=dtype)
        count = (ctypes.c_int32 if function.endswith("SnapRaw") and kind != "numeric"
                 else ctypes.c_uint32)()
        check(getattr(self._lib, function)(self.key, _name(name, self._encoding), start, end,
                                           interval, _ptr(out, record), capacity,
                                           ctypes.byref(count)),
              f"{function} of {_shown(name)}")
        return out[:count.value]

    def _payload_raw_history(self, name, start, end, kind):
        """Every string or image value in the range. The answer's length is
        not known before: a read whose array is too small is asked again
        with twice the room."""
        function, dtype, record = _HISTORY_READS[(kind, "raw")]
        capacity = _FIRST_PAYLOAD_ROOM[kind]
        while True:
            out = np.zeros(capacity, dtype=dtype)
            count = ctypes.c_int32()
            rc = getattr(self._lib, function)(self.key, _name(name, self._encoding), start, end,
                                              _ptr(out, record), capacity, ctypes.byref(count))
            if rc != _E["VORN_E_CAPACITY"] or count.value < capacity:
                check(rc, f"{function} of {_shown(name)}")
                return out[:count.value]
            capacity *= 2

    def _raw_history(self, name, start, end):
        """Every numeric value in the range through VornGetHistRawEach: one
        request, the records of each reply packet copied as they arrive."""
        chunks = []
        failure = []
        size = NUMERIC.itemsize

        def take(_context, records, count):
            try:
                chunks.append(np.frombuffer(ctypes.string_at(records, count * size),
                                            dtype=NUMERIC))
                return 0
            except BaseException as e:  # an exception must not unwind into C
                failure.append(e)
                return 1

        rc = self._lib.VornGetHistRawEach(self.key, _name(name, self._encoding), start, end,
                                          decl.VornRecordsFn(take), None)
        if failure:
            raise failure[0]
        check(rc, f"VornGetHistRawEach of {_shown(name)}")
        if not chunks:
            return np.zeros(0, dtype=NUMERIC)
        return chunks[0] if len(chunks) == 1 else np.concatenate(chunks)

    # -- points -----------------------------------------------------------

    def points(self, prefix: str = "") -> pd.DataFrame:
        """Numeric point definitions whose name starts with prefix, in name
        order: a DataFrame with name, description, unit, value, time (UTC),
        status (the current value)."""
        pages = []
        skip = 0
        while True:
            out = np.zeros(_POINT_PAGE, dtype=POINT)
            count = ctypes.c_int32()
            check(self._lib.GetPointsUnderHistory(self.key, _name(prefix, self._encoding), skip,
                                                  _POINT_PAGE, _ptr(out, decl.PointInfo),
                                                  _POINT_PAGE, ctypes.byref(count)),
                  "GetPointsUnderHistory")
            pages.append(out[:count.value])
            skip += count.value
            if count.value < _POINT_PAGE:
                break
        out = np.concatenate(pages)
        return pd.DataFrame({
            "name": _name_texts(out["name"], self._encoding),
            "description": _texts(out["description"], self._encoding),
            "unit": _texts(out["unit"], self._encoding),
            "value": out["value"],
            "time": timestamps(out["time"]),
            "status": out["status"],
        })

    def create_point(self, name: str, description: str = "", unit: str = "") -> None:
        """Creates a numeric point definition."""
        self._point_call("CreatePoint", name, description, unit)

    def delete_point(self, name: str) -> None:
        """Deletes a numeric point definition."""
        self._point_call("DeletePoint", name)

    def _point_call(self, function, name, description="", unit=""):
        info = decl.PointInfo()
        info.name = _name(name, self._encoding)
        info.description = _name(description, self._encoding, "the description")
        info.unit = _name(unit, self._encoding, "the unit")
        args = (None, None) if function == "CreatePoint" else ()
        check(getattr(self._lib, function)(self.key, info, *args), f"{function} of {_shown(name)}")

    def performance(self) -> dict[str, int]:
        """The server's performance counters as a dict name -> value."""
        out = np.zeros(256, dtype=PERFORMANCE)
        count = ctypes.c_int32()
        check(self._lib.PerformanceCheck(self.key, _ptr(out, decl.PerformanceInfo), out.size,
                                         ctypes.byref(count)), "PerformanceCheck")
        got = out[:count.value]
        return dict(zip(_texts(got["name"], self._encoding).tolist(), got["value"].tolist()))
