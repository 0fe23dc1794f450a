"""A short Python session against a running server, as scripts/demo runs it:

    VORN_LIB=build/demo/libVornProxyApi.so PYTHONPATH=python \
        /usr/bin/python3 examples/python_session.py HOST PORT

Login from VORN_DEMO_USER and VORN_DEMO_PASSWORD when set.
"""
import logging
import os
import sys

import numpy as np
import pandas as pd

import vornproxy

logging.basicConfig(level=logging.INFO, format="  library: %(message)s")

host, port = sys.argv[1], int(sys.argv[2])
user = os.environ.get("VORN_DEMO_USER")
with vornproxy.Client(host, port, user=user,
                      password=os.environ.get("VORN_DEMO_PASSWORD")) as client:
    print(f"vornproxy {vornproxy.__version__}, library {vornproxy.library_version()}")
    start = pd.Timestamp("2024-05-01T00:00:00Z")
    times = pd.date_range(start, periods=100_000, freq="s")
    values = 50 + 10 * np.sin(np.arange(times.size) / 600)
    client.write("Demo.Py.Flow", times, values)
    client.write_strings("Demo.Py.Mode", [start], ["running"])

    print(client.read(["Demo.Py.Flow"]).to_string(index=False))
    print(client.read_strings(["Demo.Py.Mode"]).to_string(index=False))
    raw = client.history("Demo.Py.Flow", start, times[-1])
    print(f"raw history: {len(raw)} records, mean {raw['value'].mean():.3f}")
    hourly = client.history("Demo.Py.Flow", start, times[-1], mode="stat", interval=3600)
    print(hourly[["avg_time", "min_value", "avg_value", "max_value"]].head(3).to_string(index=False))
    try:
        client.read(["Demo.Py.NoSuchPoint"])
    except vornproxy.VornError as e:
        print(f"VornError: code {e.code}, {e.text}")
