"""Runs the package from this source tree against the built library and
devserver: VORN_LIB and VORN_DEVSERVER name them (CTest sets both), else the
build/normal tree of this checkout."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.dirname(HERE)
REPO = os.path.dirname(PACKAGE_ROOT)
sys.path.insert(0, PACKAGE_ROOT)
os.environ.setdefault("VORN_LIB", os.path.join(REPO, "build", "normal", "libVornProxyApi.so"))
os.environ.setdefault("VORN_DEVSERVER",
                      os.path.join(REPO, "build", "normal", "devserver", "vorn-devserver"))

pytest_plugins = ["vornproxy.pytest_plugin"]
