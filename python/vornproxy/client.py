"""The Pythonic layer over the C interface: one Client per communication key.

    with Client("127.0.0.1", 5000, user="operator", password=secret) as c:
        c.write("Plant.Flow", times, values)
        df = c.history("Plant.Flow", start, end)

Results come as pandas DataFrames; history lands in numpy structured arrays
whose memory the library fills directly, so a million records cost no
Python loop. Failures raise VornError with the library's code and text.
"""
import ctypes
import os

import numpy as np
import pandas as pd

from . import _declarations as decl
from ._library import VornError, check, library
from ._records import dtype_of
from ._times import seconds, seconds_array, timestamps

_U32_MAX = 2**32 - 1
_I32_MIN, _I32_MAX = -(2**31), 2**31 - 1
_U16_MAX = 2**16 - 1
_E = decl.CONSTANTS
# Streamed writes that could not leave now: their values wait in the send
# buffer or a cache file and go out later, so they must not be sent again.
_KEPT_FOR_LATER = (_E["VORN_E_TRANSPORT"], _E["VORN_E_NO_CONNECTION"])
# The first history request asks for this many records at most; a longer
# answer continues with twice the room (see _raw_history).
_FIRST_PAGE = 1 << 20
_POINT_PAGE = 1000

NUMERIC = dtype_of(decl.NumericValue)
STRING = dtype_of(decl.StringValue)
STATISTICS = dtype_of(decl.StatisticsValue)
POINT = dtype_of(decl.PointInfo)
PERFORMANCE = dtype_of(decl.PerformanceInfo)

_HISTORY_MODES = {
    "raw": None,  # paged, see _raw_history
    "snap": ("GetHistSnap", NUMERIC),
    "snap_raw": ("GetHistSnapRaw", NUMERIC),
    "stat": ("GetHistStat", STATISTICS),
}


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


class Client:
    """A connection to the server through one communication key.

    Client(host, port, user=None, password=None, cache_dir=None, cache_cap_mb=100)

    Connects at once and, with a user, logs in; the password defaults to the
    environment variable VORN_PASSWORD. With cache_dir, writes that cannot be
    delivered are kept in cache files there (at most cache_cap_mb MiB) and
    replayed once the server is reachable again. Use it as a context manager,
    or call close(). Texts travel in `encoding` (default UTF-8).
    """

    def __init__(self, host, port, user=None, password=None, cache_dir=None,
                 cache_cap_mb=100, encoding="utf-8"):
        self._lib = library()
        self._encoding = encoding
        self._key = None
        key = ctypes.c_uint32()
        cache = os.fsencode(cache_dir) if cache_dir else b""
        check(self._lib.InitCommunicationKey(ctypes.byref(key), 1 if cache_dir else 0, cache,
                                             int(cache_cap_mb)), "InitCommunicationKey")
        self._key = key.value
        try:
            check(self._lib.ConnectToServer(self._key, _name(host, encoding, "the host"),
                                            int(port)), "ConnectToServer")
            if user is not None:
                if password is None:
                    password = os.environ.get("VORN_PASSWORD", "")
                check(self._lib.Login(self._key, _name(user, encoding, "the user"),
                                      _name(password, encoding, "the password")), "Login")
        except BaseException:
            self.close()
            raise

    # -- lifetime ---------------------------------------------------------

    def close(self):
        """Gives the key back; waiting writes are flushed when possible."""
        if self._key is not None:
            self._lib.DisposeKey(self._key)
            self._key = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    @property
    def key(self):
        """The communication key, for calls through vornproxy.library()."""
        if self._key is None:
            raise ValueError("the client is closed")
        return self._key

    @property
    def connected(self):
        return self._key is not None and self._lib.IsConnected(self._key) == 1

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
                check(rc, function)
        return sent_now

    def write(self, name, times, values, statuses=None):
        """Writes numeric values of one point (a streamed write).

        Returns True when the values left at once, False when they wait in
        the send buffer or a cache file and go out with a later write; do not
        send those again. Raises VornError for a refusal."""
        rec, values = self._records(NUMERIC, times, values, statuses)
        rec["value"] = values.astype(np.float64)
        return self._send("SendSinglePoint", decl.NumericValue, name, rec)

    def write_strings(self, name, times, values, statuses=None):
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
            check(getattr(self._lib, function)(self.key, arg, _ptr(out, record), len(names)),
                  function)
        return names, out

    def read(self, names):
        """Current values of one or many numeric points: a DataFrame with the
        columns name, time (UTC), value, status, one row per name."""
        names, out = self._read("GetRTValueList", NUMERIC, decl.NumericValue, names)
        return pd.DataFrame({"name": names, "time": timestamps(out["time"]),
                             "value": out["value"], "status": out["status"]})

    def read_strings(self, names):
        """Current values of string points, as read()."""
        names, out = self._read("GetStringRTValueList", STRING, decl.StringValue, names)
        return pd.DataFrame({"name": names, "time": timestamps(out["time"]),
                             "value": _texts(out["value"], self._encoding),
                             "status": out["status"]})

    # -- history ----------------------------------------------------------

    def history(self, name, start, end, mode="raw", interval=None):
        """History of a numeric point from start to end (both included).

        mode "raw": every stored value; "snap": one value per sample time
        start, start + interval, ... (the latest at or before it);
        "snap_raw": the values stamped exactly on a sample time; "stat":
        maximum, minimum and average of each whole interval. interval is in
        seconds (or a timedelta); None means the whole range as one.

        Returns a DataFrame: time (UTC), value, status; for "stat" the
        columns time (the interval's average time), average, minimum,
        maximum, minimum_time, maximum_time and the three statuses."""
        if mode not in _HISTORY_MODES:
            raise ValueError(f"mode is one of {', '.join(_HISTORY_MODES)}")
        start = seconds(start, _I32_MIN, _I32_MAX)
        end = seconds(end, _I32_MIN, _I32_MAX)
        if start > end:
            raise VornError(_E["VORN_E_TIME_RANGE"], "history")
        if mode == "raw":
            out = self._raw_history(name, start, end)
        else:
            out = self._sampled_history(name, start, end, mode, self._interval(interval, start, end))
        if mode == "stat":
            return pd.DataFrame({
                "time": timestamps(out["average"]["time"]),
                "average": out["average"]["value"],
                "minimum": out["minimum"]["value"],
                "maximum": out["maximum"]["value"],
                "minimum_time": timestamps(out["minimum"]["time"]),
                "maximum_time": timestamps(out["maximum"]["time"]),
                "average_status": out["average"]["status"],
                "minimum_status": out["minimum"]["status"],
                "maximum_status": out["maximum"]["status"],
            })
        return pd.DataFrame({"time": timestamps(out["time"]), "value": out["value"],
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

    def _sampled_history(self, name, start, end, mode, interval):
        function, dtype = _HISTORY_MODES[mode]
        record = decl.StatisticsValue if mode == "stat" else decl.NumericValue
        # One record per sample time (per whole interval for statistics).
        capacity = (end - start) // interval + 1
        out = np.zeros(capacity, dtype=dtype)
        count = ctypes.c_uint32()
        check(getattr(self._lib, function)(self.key, _name(name, self._encoding), start, end,
                                           interval, _ptr(out, record), capacity,
                                           ctypes.byref(count)), function)
        return out[:count.value]

    def _raw_history(self, name, start, end):
        """GetHistRaw in pages: a page that runs out of room keeps its records
        before the last time it holds and the next page starts at that time
        with twice the room, so no record is lost or doubled and memory stays
        within twice the answer."""
        pages = []
        capacity = max(1, min(end - start + 1, _FIRST_PAGE))
        while True:
            out = np.empty(capacity, dtype=NUMERIC)
            count = ctypes.c_uint32()
            rc = self._lib.GetHistRaw(self.key, _name(name, self._encoding), start, end,
                                      _ptr(out, decl.NumericValue), capacity, ctypes.byref(count))
            got = out[:count.value]
            if rc != _E["VORN_E_CAPACITY"] or count.value < capacity:
                check(rc, "GetHistRaw")
                pages.append(got)
                break
            last = int(got["time"][-1])
            keep = got[got["time"] < last]
            pages.append(keep)
            start = last
            capacity *= 2
        return pages[0] if len(pages) == 1 else np.concatenate(pages)

    # -- points -----------------------------------------------------------

    def points(self, prefix=""):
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

    def create_point(self, name, description="", unit=""):
        """Creates a numeric point definition."""
        self._point_call("CreatePoint", name, description, unit)

    def delete_point(self, name):
        """Deletes a numeric point definition."""
        self._point_call("DeletePoint", name)

    def _point_call(self, function, name, description="", unit=""):
        info = decl.PointInfo()
        info.name = _name(name, self._encoding)
        info.description = _name(description, self._encoding, "the description")
        info.unit = _name(unit, self._encoding, "the unit")
        args = (None, None) if function == "CreatePoint" else ()
        check(getattr(self._lib, function)(self.key, info, *args), function)

    def performance(self):
        """The server's performance counters as a dict name -> value."""
        out = np.zeros(256, dtype=PERFORMANCE)
        count = ctypes.c_int32()
        check(self._lib.PerformanceCheck(self.key, _ptr(out, decl.PerformanceInfo), out.size,
                                         ctypes.byref(count)), "PerformanceCheck")
        got = out[:count.value]
        return dict(zip(_texts(got["name"], self._encoding).tolist(), got["value"].tolist()))
