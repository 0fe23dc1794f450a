"""Times in and out: the library counts whole seconds since 1970 UTC.

Accepted wherever a time is taken (writes, history bounds, the devserver's
seed rows): a number of seconds since 1970 UTC (int or float, any numpy
integer or float type), datetime.datetime, datetime.date, pandas.Timestamp,
numpy.datetime64 and ISO 8601 texts ("2024-05-01", "2024-05-01T12:00:00Z",
"2024-05-01 12:00:00+02:00"); sequences and arrays of them. A time without
a zone is UTC. A fraction of a second is dropped toward the past (floor):
1714521600.9 and -0.5 become 1714521600 and -1. A number is never taken as
nanoseconds, and a text in any other form ("01/05/2024", "yesterday") is
refused: its day and month could be read either way.
"""
import datetime as dt
import math
import re

import numpy as np
import pandas as pd

_NS = 10**9
FORMS = ("seconds since 1970 UTC (int or float), a datetime, a pandas Timestamp, a numpy "
         "datetime64 or an ISO 8601 text such as '2024-05-01T12:00:00Z'")
# Date, optionally a time (with a fraction of seconds) and a zone: Z or an
# offset of hours and minutes.
_ISO = re.compile(r"\d{4}-\d{2}-\d{2}"
                  r"(?:[T ]\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?)?"
                  r"(?:Z|[+-]\d{2}(?::?\d{2})?)?", re.ASCII)


def _refuse(what, t):
    return ValueError(f"{what}: {t!r} is not a time; give {FORMS}")


def _text_seconds(text, what):
    if not _ISO.fullmatch(text.strip()):
        raise _refuse(what, text)
    try:
        ts = pd.Timestamp(text.strip().replace(",", "."))
    except (ValueError, OverflowError):
        raise _refuse(what, text) from None
    return _timestamp_seconds(ts, text, what)


def _timestamp_seconds(ts, t, what):
    if ts is pd.NaT:
        raise _refuse(what, t)
    ts = ts.tz_localize("UTC") if ts.tzinfo is None else ts.tz_convert("UTC")
    return ts.value // _NS


def seconds(t, low, high, what="the time"):
    """One time as integer seconds, checked against [low, high]; `what`
    names the argument in a refusal."""
    if isinstance(t, (bool, np.bool_)):
        raise TypeError(f"{what}: {t!r} is not a time; give {FORMS}")
    if isinstance(t, (int, np.integer)):
        s = int(t)
    elif isinstance(t, (float, np.floating)):
        if not math.isfinite(t):
            raise _refuse(what, t)
        s = math.floor(t)
    elif isinstance(t, str):
        s = _text_seconds(t, what)
    elif isinstance(t, (dt.date, np.datetime64, pd.Timestamp)):
        try:
            ts = pd.Timestamp(t)
        except (ValueError, OverflowError):
            raise _refuse(what, t) from None
        s = _timestamp_seconds(ts, t, what)
    else:
        raise TypeError(f"{what}: {t!r} is not a time; give {FORMS}")
    if not low <= s <= high:
        raise ValueError(f"{what}: {t!r} is outside {low} .. {high} seconds since 1970 UTC")
    return s


def _index_seconds(index, what):
    if index.hasnans:
        raise ValueError(f"{what}: NaT is not a time; give {FORMS}")
    if index.tz is None:
        return index.asi8 // _NS
    return index.tz_convert("UTC").asi8 // _NS


def seconds_array(times, low, high, what="the times"):
    """Many times as an int64 array of seconds, checked against [low, high]."""
    if isinstance(times, pd.Series) and pd.api.types.is_datetime64_any_dtype(times.dtype):
        times = pd.DatetimeIndex(times)
    if isinstance(times, pd.DatetimeIndex):
        out = _index_seconds(times, what)
    else:
        arr = np.asarray(times)
        kind = arr.dtype.kind
        if kind in "iu":
            if arr.size and (arr.min() < low or arr.max() > high):
                raise ValueError(f"{what} must lie within {low} .. {high} seconds since 1970 UTC")
            out = arr.astype(np.int64).ravel()
        elif kind == "f":
            flat = arr.ravel()
            if not np.isfinite(flat).all():
                raise ValueError(f"{what}: NaN and infinity are not times; give {FORMS}")
            # Compared as floats first: a huge number must not wrap in the cast.
            if flat.size and (flat.min() < low or np.floor(flat.max()) > high):
                raise ValueError(f"{what} must lie within {low} .. {high} seconds since 1970 UTC")
            out = np.floor(flat).astype(np.int64)
        elif kind == "M":
            out = _index_seconds(pd.DatetimeIndex(arr.ravel().astype("datetime64[ns]")), what)
        elif kind == "b":
            raise TypeError(f"{what}: booleans are not times; give {FORMS}")
        else:
            out = np.fromiter((seconds(t, low, high, what) for t in arr.ravel()),
                              dtype=np.int64, count=arr.size)
    if out.size and (out.min() < low or out.max() > high):
        raise ValueError(f"{what} must lie within {low} .. {high} seconds since 1970 UTC")
    return out


_UTC = pd.DatetimeTZDtype(tz="UTC")


def timestamps(secs):
    """Seconds as pandas UTC timestamps: one pass that scales them to
    nanoseconds, taken as they are (no parsing, no second pass)."""
    ns = np.multiply(secs, _NS, dtype=np.int64)
    return pd.arrays.DatetimeArray(ns.view("M8[ns]"), dtype=_UTC)
