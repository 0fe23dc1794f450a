#!/usr/bin/env python3
"""vornproxy's list read of 100,000 names, all known and with three unknown.

    VORN_LIB=build/normal/libVornProxyApi.so \\
    VORN_DEVSERVER=build/normal/devserver/vorn-devserver \\
        /usr/bin/python3 bench/python_list_read_bench.py

Prints the seconds of each read, the requests the devserver counted for the
read with unknown names (a read of all names is 848 requests of 118 names;
the rest is what finding the unknown names cost), and the error's message
with its length.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))

import vornproxy  # noqa: E402
from vornproxy.testing import DevServer  # noqa: E402

T0 = 1_714_521_600
N = 100_000
UNKNOWN_AT = (7, 50_000, 99_999)


def main():
    names = [f"Plant.P{i}" for i in range(N)]
    with DevServer(seed=[(name, T0, 1.0) for name in names]) as server, \
            vornproxy.Client(server.host, server.port) as c:
        start = time.perf_counter()
        c.read(names)
        all_known = time.perf_counter() - start
        for i in UNKNOWN_AT:
            names[i] = f"Typo.P{i}"
        before = server.counters()
        start = time.perf_counter()
        try:
            c.read(names)
            raise SystemExit("the read with unknown names did not fail")
        except vornproxy.VornError as e:
            error = e
        with_unknown = time.perf_counter() - start
        after = server.counters()
    requests = {k: after[k] - before.get(k, 0) for k in sorted(after)
                if k.startswith("Requests.") and after[k] != before.get(k, 0)}
    print(f"all_known      {all_known:.3f} s for {N} names")
    print(f"three_unknown  {with_unknown:.3f} s for {N} names, requests {requests}")
    print(f"message        {len(str(error))} characters: {error}")


if __name__ == "__main__":
    main()
