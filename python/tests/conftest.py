"""Shared fixtures: the trace the device library writes (RIDODI_TRACE, set by
CTest for each suite) and a simulated device."""
import os

import pytest

import rampgen

TRACE = os.environ.get("RIDODI_TRACE")
if TRACE:
    # Emptied before the first library call opens it, so it never grows run after run.
    open(TRACE, "w").close()


class Trace:
    """The lines the library traced since the last take."""

    def __init__(self, path):
        self.path = path
        self.offset = os.path.getsize(path) if os.path.exists(path) else 0

    def take(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="ascii") as f:
            f.seek(self.offset)
            text = f.read()
        self.offset += len(text)
        return text.splitlines()


@pytest.fixture
def trace():
    if not TRACE:
        pytest.skip("RIDODI_TRACE names no trace file")
    return Trace(TRACE)


@pytest.fixture
def sim():
    with rampgen.Device("sim") as device:
        yield device
