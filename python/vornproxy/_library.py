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
import threading
from typing import Callable, Dict, Optional

from . import _declarations as decl

_SONAMES = ("libVornProxyApi.so.1", "libVornProxyApi.so")
_lock = threading.Lock()
_library = None


class VornError(Exception):
    """A library or server failure: `code` is the result code, `text` says
    what it means, `operation` names the call and what it was about
    ("Login as alice", "GetHistRaw of Plant.Flow"), `cause` adds the likely
    cause where a code has more than one meaning, or the library's own
    account of what went wrong (why a connect failed)."""

    def __init__(self, code: int, operation: Optional[str] = None,
                 cause: Optional[str] = None) -> None:
        self.code = int(code)
        self.operation = operation
        self.text = result_text(self.code)
        self.cause = cause
        where = f"{operation}: " if operation else ""
        why = f": {cause}" if cause else ""
        super().__init__(f"{where}{self.code} ({self.text}){why}")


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


_TRANSPORT = decl.CONSTANTS["VORN_E_TRANSPORT"]


def check(code: int, operation: str) -> int:
    """Raises VornError for a code other than 0. A transport failure carries
    the library's account of it (that the answer timed out, say)."""
    if code != 0:
        raise VornError(code, operation, last_message() if code == _TRANSPORT else None)
    return code


# The ctypes callback the library holds; kept here so it lives while set.
_log_callback = None
# Whether the host chose where messages go (set_log_handler), which the
# default routing to logging must then leave alone.
_handler_chosen = False
# The last message the library gave on each thread: a failed connect says
# why on the thread that called, and VornError repeats it.
_last_message = threading.local()


def _to_logging(text):
    logging.getLogger("vornproxy").info("%s", text)


def last_message() -> Optional[str]:
    """The library's last message on this thread, or None; cleared when read."""
    text = getattr(_last_message, "text", None)
    _last_message.text = None
    return text


def _install(lib, handler):
    global _log_callback
    if handler is None:
        callback = decl.VornLogHandler()  # a NULL function pointer
    else:
        def forward(_context, message):
            try:
                text = message.decode("utf-8", "replace")
                _last_message.text = text
                handler(text)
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

    By default they go to logging.getLogger("vornproxy") at level INFO, which
    shows nothing until the host configures logging (the library itself would
    print them on standard output); with VORN_LOG set in the environment the
    library's own routing is kept. The handler may run on the library's own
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
