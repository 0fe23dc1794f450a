#!/usr/bin/env python3
"""vornproxy's history read of 1,000,000 records against the library alone.

    VORN_LIB=build/normal/libVornProxyApi.so \\
    VORN_DEVSERVER=build/normal/devserver/vorn-devserver \\
        /usr/bin/python3 bench/python_history_bench.py

Scenarios, each the best of five runs against one devserver:
  library    GetHistRaw through ctypes into a numpy array sized in advance
  dataframe  Client.history: the same read (VornGetHistRawEach, one request, the
             records copied into one array) and the DataFrame built from it
Prints the seconds of each and `ratio python_history_dataframe_vs_library R`:
what the Pythonic layer costs on top of the library's own read.
"""
import ctypes
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))

import vornproxy  # noqa: E402
from vornproxy import client as client_module  # noqa: E402
from vornproxy.testing import DevServer  # noqa: E402

N = 1_000_000
T0 = 1_714_521_600
RUNS = 5


def best(f):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    with DevServer() as server, vornproxy.Client(server.host, server.port) as c:
        c.write("Bench", T0 + np.arange(N), np.sin(np.arange(N) / 1000.0))
        lib = vornproxy.library()
        out = np.empty(N, dtype=client_module.NUMERIC)
        count = ctypes.c_uint32()

        def library_read():
            rc = lib.GetHistRaw(c.key, b"Bench", T0, T0 + N - 1,
                                out.ctypes.data_as(ctypes.POINTER(vornproxy.records.NumericValue)),
                                N, ctypes.byref(count))
            assert rc == 0 and count.value == N

        def dataframe_read():
            assert len(c.history("Bench", T0, T0 + N - 1)) == N

        t_lib = best(library_read)
        t_df = best(dataframe_read)
    print(f"library    {t_lib:.3f} s for {N} records")
    print(f"dataframe  {t_df:.3f} s for {N} records")
    print(f"ratio python_history_dataframe_vs_library {t_df / t_lib:.2f}")


if __name__ == "__main__":
    main()
