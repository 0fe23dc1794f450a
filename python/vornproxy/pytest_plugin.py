"""pytest fixtures for hosts that test against vorn-devserver.

Enable them in a conftest.py:

    pytest_plugins = ["vornproxy.pytest_plugin"]

`vorn_devserver` is a fresh vornproxy.testing.DevServer for each test (open
access, no users), stopped afterwards; `vorn_client` a Client connected to it.
"""
from typing import Iterator

import pytest

from .client import Client
from .testing import DevServer


@pytest.fixture
def vorn_devserver() -> Iterator[DevServer]:
    server = DevServer()
    try:
        yield server
    finally:
        server.stop()


@pytest.fixture
def vorn_client(vorn_devserver: DevServer) -> Iterator[Client]:
    with Client(vorn_devserver.host, vorn_devserver.port) as client:
        yield client
