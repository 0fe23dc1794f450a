"""Loading libVornProxyApi and turning its result codes into exceptions.

The library is the one named by the environment variable VORN_LIB when it is
set; else, for a package installed by `cmake --install`, the library installed
with it; else whatever the system's loader finds under the names
libVornProxyApi.so.1 and libVornProxyApi.so (LD_LIBRARY_PATH, the ldconfig
cache, the default directories). It is loaded on first use, so that
`import vornproxy` works before a library is in place.
"""
import atexit
import ctypes
import ctypes.util
import logging
import os
import re
import threading
from typing import Callable, Dict, List, Optional, Sequence

from . import _declarations as decl

_SONAMES = ("libVornProxyApi.so.1", "libVornProxyApi.so")
_lock = threading.Lock()
_library = None


class VornError(Exception):
    """A library or server failure: `code` is the result code, `text` says
    what it means, `operation` names the call and what it was about
    ("Login as alice", "GetHistRaw of Plant.Flow"), `cause` adds the likely
    cause where a code has more than one meaning, or the library's own
    account of what went wrong in this call (why a connect failed, that the
    answer timed out, why the cache directory is not used).

    A call about many names keeps its message short (the first few names
    and a count); `names` then holds every name of the call and `unknown`
    every name the server does not know (both None for other calls)."""

    def __init__(self, code: int, operation: Optional[str] = None,
                 cause: Optional[str] = None, names: Optional[List[str]] = None,
                 unknown: Optional[List[str]] = None) -> None:
        self.code = int(code)
        self.operation = operation
        self.text = result_text(self.code)
        self.cause = cause
        self.names = names
        self.unknown = unknown
        where = f"{operation}: " if operation else ""
        why = f": {cause}" if cause else ""
        super().__init__(f"{where}{self.code} ({self.text}){why}")


# Names shown in a message before the rest are only counted.
_SHOWN_NAMES = 5


def few(names: Sequence[str], shown: int = _SHOWN_NAMES) -> str:
    """The first few of many names and how many more there are."""
    listed = ", ".join(names[:shown])
    more = len(names) - shown
    return f"{listed} and {more} more" if more > 0 else listed


def _installed_library():
    """The library cmake --install put beside this package, if any."""
    try:
        from ._installed import LIBRARY  # type: ignore  # written by cmake --install
    except ImportError:
        return None
    return LIBRARY if os.path.exists(LIBRARY) else None


def _open():
    path = os.environ.get("VORN_LIB")
    if path:
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            raise OSError(f"VORN_LIB names {path}, which cannot be loaded: {e}") from None
    candidates = [_installed_library(), ctypes.util.find_library("VornProxyApi"), *_SONAMES]
    errors = []
    for name in filter(None, candidates):
        try:
            return ctypes.CDLL(name)
        except OSError as e:
            errors.append(str(e))
    raise OSError(
        "libVornProxyApi not found; set VORN_LIB to its path or install it where the "
        "loader looks (" + "; ".join(errors) + ")"
    )


def _bind(lib):
    """Declares every export the library has with its header signature."""
    for name, (restype, argtypes) in decl.FUNCTIONS.items():
        fn = getattr(lib, name, None)
        if fn is None:  # an older library without a later addition
            continue
        fn.restype = restype
        fn.argtypes = argtypes
    return lib


def library() -> ctypes.CDLL:
    """The loaded library, every export declared. Its messages go to the
    logger "vornproxy" from the moment it is loaded (see set_log_handler)."""
    global _library
    with _lock:
        if _library is None:
            lib = _bind(_open())
            if not _handler_chosen and "VORN_LOG" not in os.environ:
                _install(lib, _to_logging)
            _library = lib
        return _library


_CODE_NAMES: Dict[int, str] = {}
for _name, _value in decl.CONSTANTS.items():
    if _name == "VORN_OK" or _name.startswith("VORN_E_"):
        _CODE_NAMES.setdefault(_value, _name)


def result_text(code: int) -> str:
    """The library's text for a result code (VornResultText), or the code's
    name in the header when the library has no text call."""
    try:
        lib = library()
    except OSError:
        lib = None
    fn = getattr(lib, "VornResultText", None) if lib is not None else None
    if fn is not None:
        text = fn(int(code))
        if text:
            return text.decode("utf-8", "replace")
    return _CODE_NAMES.get(int(code), "server status")


def failure_text() -> Optional[str]:
    """The library's account of why this thread's last call failed
    (VornLastErrorText), or None. Read right after the call: the next call
    of the library clears it."""
    fn = getattr(library(), "VornLastErrorText", None)
    text = fn() if fn is not None else None
    return text.decode("utf-8", "replace") if text else None


def check(code: int, operation: str) -> int:
    """Raises VornError for a code other than 0, with the library's account
    of this call's failure as the cause."""
    if code != 0:
        raise VornError(code, operation, failure_text())
    return code


# The ctypes callback the library holds; kept here so it lives while set.
_log_callback = None
# Whether the host chose where messages go (set_log_handler), which the
# default routing to logging must then leave alone.
_handler_chosen = False
# Messages about values at risk (a cache directory not used, cache files set
# aside, writes neither delivered nor kept) go to logging as warnings, shown
# even where logging was never configured; the rest as INFO.
_WARNINGS = re.compile(r"^(cache directory |cache file |VornProxyApi: .* could neither be "
                       r"delivered nor kept)")


def _to_logging(text):
    level = logging.WARNING if _WARNINGS.match(text) else logging.INFO
    logging.getLogger("vornproxy").log(level, "%s", text)


def _install(lib, handler):
    global _log_callback
    if handler is None:
        callback = decl.VornLogHandler()  # a NULL function pointer
    else:
        def forward(_context, message):
            try:
                handler(message.decode("utf-8", "replace"))
            except Exception:  # an exception must not unwind into C
                pass

        callback = decl.VornLogHandler(forward)
    lib.VornSetLogHandler(callback, None)
    # Only once the call returned is the previous callback no longer used.
    _log_callback = callback


def set_log_handler(handler: Optional[Callable[[str], object]]) -> None:
    """Routes the library's messages (a proxy disposed of, a failed send, why
    a connect failed, the global connection's connect messages, a cache file
    set aside) to handler(text). None silences them.

    By default they go to logging.getLogger("vornproxy"): the cache's
    messages (a directory not used and why, files set aside) and writes
    neither delivered nor kept at level WARNING, shown even where logging was
    never configured; the rest at INFO, which shows nothing until the host
    configures logging (the library itself would print them on standard
    output). With VORN_LOG set in the environment the library's own routing
    is kept. A failed call's cause does not depend on any of this: VornError
    carries it whatever the routing. The handler may run on the library's own
    threads and must not call the library."""
    global _handler_chosen
    _handler_chosen = True
    _install(library(), handler)


@atexit.register
def _silence_at_exit():
    # A key disposed of while the interpreter shuts down must not call back
    # into Python.
    if _library is not None and _log_callback is not None:
        _library.VornSetLogHandler(decl.VornLogHandler(), None)


def library_version() -> str:
    """The loaded library's version text, "MAJOR.MINOR.PATCH"."""
    return library().VornVersion().decode("ascii")
