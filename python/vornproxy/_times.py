"""Times in and out: the library counts whole seconds since 1970 UTC.

Accepted: integers (seconds), datetime.datetime, pandas.Timestamp,
numpy.datetime64 and ISO-8601 texts; sequences and arrays of them. A time
without a zone is read as UTC. Fractions of a second are dropped (floor).
"""
import numpy as np
import pandas as pd

_NS = 10**9


def seconds(t, low, high):
    """One time as integer seconds, checked against [low, high]."""
    if isinstance(t, (bool, np.bool_)):
        raise TypeError("a time is an integer, a datetime, a Timestamp or an ISO-8601 text")
    if isinstance(t, (int, np.integer)):
        s = int(t)
    else:
        ts = pd.Timestamp(t)
        ts = ts.tz_localize("UTC") if ts.tzinfo is None else ts.tz_convert("UTC")
        s = ts.value // _NS
    if not low <= s <= high:
        raise ValueError(f"time {t!r} is outside {low} .. {high} seconds")
    return s


def seconds_array(times, low, high):
    """Many times as an int64 array of seconds, checked against [low, high]."""
    arr = np.asarray(times)
    if arr.dtype.kind in "iu":
        out = arr.astype(np.int64, copy=False).ravel()
    else:
        idx = pd.DatetimeIndex(pd.to_datetime(arr.ravel(), utc=True))
        out = idx.asi8 // _NS
    if out.size and (out.min() < low or out.max() > high):
        raise ValueError(f"times must lie within {low} .. {high} seconds")
    return out


def timestamps(secs):
    """Seconds as pandas UTC timestamps."""
    return pd.to_datetime(np.asarray(secs, dtype=np.int64), unit="s", utc=True)
