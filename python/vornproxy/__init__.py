"""vornproxy: Python access to the VornProxyApi client library.

    import vornproxy
    with vornproxy.Client("127.0.0.1", 5000, user="operator") as c:
        c.write("Plant.Flow", [1714521600, 1714521660], [12.5, 12.75])
        print(c.read(["Plant.Flow"]))
        print(c.history("Plant.Flow", "2024-05-01", "2024-05-02"))

The shared library is found through VORN_LIB or the system's loader search
(see vornproxy._library). vornproxy.library() gives the ctypes handle with
every export declared from the header, for calls the Client does not wrap;
the records are in vornproxy.records.
"""
from . import _declarations as records
from ._library import VornError, library, library_version, result_text, set_log_handler
from .client import Client

__version__ = "1.0.0"
__all__ = ["Client", "VornError", "library", "library_version", "records", "result_text",
           "set_log_handler", "__version__"]
