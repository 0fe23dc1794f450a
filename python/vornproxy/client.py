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
import math
import os
import re
import sys
from typing import Any, Iterable, Optional, Sequence, Union

import numpy as np
import pandas as pd

from . import _declarations as decl
from ._library import VornError, check, failure_text, few, library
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
# Records a numeric raw history read has room for before its first doubling.
_FIRST_RAW_ROOM = 65536
_NO_SUCH_POINT = -10
# In the library's account of a refused list read: the refused requests'
# names (positions from 1) and where its checking stopped.
_REFUSED_RANGE = re.compile(r"(?:names|,) (\d+) to (\d+)")
_NOT_CHECKED = re.compile(r"the names from (\d+) on were not checked")
# Unknown names of a list read checked for being points of another kind
# (one request each), for its message.
_KIND_CHECKS = 3
_LIST_KINDS = {"GetRTValueList": "numeric", "GetStringRTValueList": "string",
               "GetImageRTValueList": "image"}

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


def _name(text, encoding, what="the point name", empty_ok=False):
    """A text for the library: the C interface reads it up to its first NUL,
    so a NUL inside would silently make it another name ("TARGET\\0.x" would
    be "TARGET"): refused. An empty name names no point (the server would
    drop a write to it): refused where a name is needed. A name read from
    the server that was not valid in the encoding comes back as it went out
    (surrogateescape)."""
    if isinstance(text, str):
        data = text.encode(encoding, "surrogateescape")
    elif isinstance(text, (bytes, bytearray, memoryview)):
        data = bytes(text)
    else:
        raise TypeError(f"{what}: {text!r} is not a text (str or bytes)")
    if b"\0" in data:
        raise ValueError(f"{what} contains a NUL byte, where the library would end it")
    if not data and not empty_ok:
        raise ValueError(f"{what} is empty")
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


def _about(function, names):
    """What a call about names was about, short however many there are."""
    if len(names) == 1:
        return f"{function} of {_shown(names[0])}"
    return f"{function} of {len(names)} names ({few([_shown(n) for n in names])})"


def _port(port):
    if isinstance(port, (bool, np.bool_)) or not isinstance(port, (int, np.integer)):
        raise TypeError(f"port: {port!r} is not a TCP port number (1 to 65535)")
    if not 1 <= port <= 65535:
        raise ValueError(f"port: {port} is not a TCP port number (1 to 65535)")
    return int(port)


def _string_values(values, encoding):
    """String values as bytes for the records: texts only (a number would be
    stored as an empty text), and none with a NUL, which would end it early."""
    out = []
    for i, v in enumerate(values):
        if isinstance(v, str):
            data = v.encode(encoding)
        elif isinstance(v, (bytes, np.bytes_)):
            data = bytes(v)
        else:
            raise TypeError(f"values: {v!r} at position {i} is not a text (str or bytes)")
        if b"\0" in data:
            raise ValueError(f"values: the text at position {i} contains a NUL byte, where the "
                             "library would end it")
        out.append(data)
    return out


# The forms an interval is given in, for refusals.
_INTERVAL_FORMS = ("whole seconds (an int), a datetime.timedelta, a pandas Timedelta or a "
                   "text such as '90s', '15min', '1h' or '1 day'")


def _interval_seconds(interval):
    """An interval as whole seconds, at least one."""
    if isinstance(interval, (bool, np.bool_)):
        raise TypeError(f"interval: {interval!r} is not an interval; give {_INTERVAL_FORMS}")
    # numpy's timedelta64 is also one of its integers: asked first.
    if isinstance(interval, (str, np.timedelta64)) or hasattr(interval, "total_seconds"):
        try:
            seconds_ = pd.Timedelta(interval).total_seconds()
        except (ValueError, TypeError):
            raise ValueError(f"interval: {interval!r} is not an interval; give "
                             f"{_INTERVAL_FORMS}") from None
    elif isinstance(interval, (int, np.integer, float, np.floating)):
        seconds_ = float(interval)
    else:
        raise TypeError(f"interval: {interval!r} is not an interval; give {_INTERVAL_FORMS}")
    if not math.isfinite(seconds_) or seconds_ < 1 or seconds_ != int(seconds_):
        raise ValueError(f"interval: {interval!r} is not a whole number of seconds, at least one")
    return int(seconds_)


def _image_bytes(data):
    """An image value's bytes: its data up to the last non-zero byte."""
    raw = bytes(data)
    return raw.rstrip(b"\0")


class Client:
    """A connection to the server through one communication key.

    Client(host, port, user=None, password=None, cache_dir=None, cache_cap_mb=100,
           encoding="utf-8", timeout=None)

    Connects at once (port 1 to 65535; others are refused, not wrapped)
    and, with a user, logs in; the password defaults to the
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
        port = _port(port)
        host_bytes = _name(host, encoding, "the host")
        self._lib = library()
        self._encoding = encoding
        key = ctypes.c_uint32()
        # A NUL would end the directory early: the files would go to another one.
        cache = _name(os.fsdecode(cache_dir), sys.getfilesystemencoding(), "cache_dir") \
            if cache_dir else b""
        check(self._lib.InitCommunicationKey(ctypes.byref(key), 1 if cache_dir else 0, cache,
                                             int(cache_cap_mb)), "InitCommunicationKey")
        self._key = key.value
        try:
            if bound_ms:
                check(self._lib.VornSetTimeouts(self._key, bound_ms, bound_ms), "VornSetTimeouts")
            check(self._lib.ConnectToServer(self._key, host_bytes, port),
                  f"ConnectToServer {host}:{port}")
            if user is not None:
                rc = self._lib.Login(self._key, _name(user, encoding, "the user"),
                                     _name(password, encoding, "the password", empty_ok=True))
                if rc != 0:
                    raise VornError(rc, f"Login as {user} on {host}:{port}",
                                    _LOGIN_REFUSED if rc == -1 else failure_text())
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
        secs = seconds_array(times, 0, _U32_MAX, "times")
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

        times: seconds since 1970 UTC (int or float, numpy integers or
        floats; a fraction is dropped toward the past, so time.time() works),
        datetime, pandas Timestamp, numpy datetime64 or ISO 8601 texts
        ("2024-05-01T12:00:00Z", "2024-05-01 14:00:00+02:00"); a list,
        array, Series or DatetimeIndex of them. A time without a zone is
        UTC; other texts are refused.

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
        texts = _string_values(_names(values), self._encoding)
        rec, _ = self._records(STRING, times, np.empty(len(texts)), statuses)
        rec["value"] = np.array(texts, dtype=STRING["value"])
        return self._send("SendSingleStringPoint", decl.StringValue, name, rec)

    # -- current values ---------------------------------------------------

    def _read(self, function, dtype, record, names):
        names = _names(names)
        out = np.zeros(len(names), dtype=dtype)
        if names:
            encoded = [_name(n, self._encoding) for n in names]
            rc = self._list_read(function, record, encoded, out)
            if rc == _NO_SUCH_POINT:
                shown = [_shown(n) for n in names]
                unknown = [shown[i] for i in self._refused(function, record, encoded)]
                raise VornError(rc, _about(function, names),
                                self._no_such(_LIST_KINDS[function], unknown),
                                names=shown, unknown=unknown)
            if rc != 0:
                raise VornError(rc, _about(function, names), failure_text(),
                                names=[_shown(n) for n in names])
        return names, out

    def _list_read(self, function, record, encoded, out=None):
        """One list read of encoded names (into out, or a scratch array)."""
        if out is None:
            out = (record * len(encoded))()
            target = out
        else:
            target = _ptr(out, record)
        arg = (ctypes.c_char_p * len(encoded))(*encoded)
        return getattr(self._lib, function)(self.key, arg, target, len(encoded))

    def _refused(self, function, record, encoded):
        """The positions of the names the server refused in a list read that
        just failed with -10. The library's account of that failure says
        which of its requests were refused (and how far it checked): only
        their names are looked into, by halves, and the read goes on after
        the names checked. A few requests per unknown name, however long
        the list."""
        refused = []
        base = 0
        note = failure_text() or ""
        while True:
            ranges = [(int(a) - 1, int(b)) for a, b in _REFUSED_RANGE.findall(note)]
            if not ranges:
                # No account to go by: the names are looked into all at once.
                ranges = [(0, len(encoded) - base)]
            for a, b in ranges:
                refused += [base + i for i in
                            self._refused_among(function, record, encoded[base:], a, b, True)]
            checked = _NOT_CHECKED.search(note)
            if not checked:
                return refused
            base += int(checked.group(1)) - 1
            rc = self._list_read(function, record, encoded[base:])
            if rc == 0:
                return refused
            if rc != _NO_SUCH_POINT:
                raise VornError(rc, _about(function, encoded), failure_text())
            note = failure_text() or ""

    def _refused_among(self, function, record, encoded, a, b, known_refused):
        """The positions in a..b-1 whose names the server refuses, halving
        the range. `known_refused`: a read of the whole range was refused."""
        if not known_refused:
            rc = self._list_read(function, record, encoded[a:b])
            if rc == 0:
                return []
            if rc != _NO_SUCH_POINT:
                raise VornError(rc, _about(function, encoded[a:b]), failure_text())
        if b - a == 1:
            return [a]
        middle = (a + b) // 2
        left = self._refused_among(function, record, encoded, a, middle, False)
        # With none on the left, the right half holds one for certain.
        return left + self._refused_among(function, record, encoded, middle, b, not left)

    def _no_such(self, kind, unknown):
        """The cause of a -10 for points of a kind: the unknown names, the
        first few of them checked for being points of another kind."""
        other_kind = {}
        for name in unknown[:_KIND_CHECKS]:
            other = next((k for k in _CURRENT_READS if k != kind and self._known(name, k)), None)
            if other:
                other_kind[name] = other
        plain = [n for n in unknown if n not in other_kind]
        texts = [f"no such {'' if kind == 'numeric' else kind + ' '}point {few(plain)}"] \
            if plain else []
        texts += [f"{n} is a {k} point, not a {kind} one" for n, k in other_kind.items()]
        return "; ".join(texts) if texts else None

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
        interval is whole seconds, a timedelta (datetime, numpy or pandas)
        or a text pandas reads as one ("90s", "15min", "1h", "1 day"); None
        means the whole range as one. kind is "numeric", "string" or
        "image". start and end take the forms of every time (see write).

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
        start = seconds(start, _I32_MIN, _I32_MAX, "start")
        end = seconds(end, _I32_MIN, _I32_MAX, "end")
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
                            self._no_such(kind, [_shown(name)]))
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
                             "status": out["status"]}, copy=False)

    @staticmethod
    def _interval(interval, start, end):
        if interval is None:
            return end - start + 1
        return min(_interval_seconds(interval), end - start + 1)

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
        request, the records of each reply packet copied as they arrive
        into one array that grows by doubling."""
        size = NUMERIC.itemsize
        held = {"out": np.empty(_FIRST_RAW_ROOM, dtype=NUMERIC), "used": 0}
        failure = []

        def take(_context, records, count):
            try:
                out, used = held["out"], held["used"]
                if used + count > out.size:
                    grown = np.empty(max(2 * out.size, used + count), dtype=NUMERIC)
                    grown[:used] = out[:used]
                    held["out"] = out = grown
                ctypes.memmove(out.ctypes.data + used * size, records, count * size)
                held["used"] = used + count
                return 0
            except BaseException as e:  # an exception must not unwind into C
                failure.append(e)
                return 1

        rc = self._lib.VornGetHistRawEach(self.key, _name(name, self._encoding), start, end,
                                          decl.VornRecordsFn(take), None)
        if failure:
            raise failure[0]
        check(rc, f"VornGetHistRawEach of {_shown(name)}")
        return held["out"][:held["used"]]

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
            check(self._lib.GetPointsUnderHistory(self.key, _name(prefix, self._encoding, "the prefix", empty_ok=True), skip,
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
        info.description = _name(description, self._encoding, "the description", empty_ok=True)
        info.unit = _name(unit, self._encoding, "the unit", empty_ok=True)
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
