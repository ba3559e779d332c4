"""Ramp generators from Python.

Open a device by its setting and send it the requests the window and rampctl
send, built the same way:

    import rampgen
    with rampgen.Device("sim") as dev:
        dev.tick(2500)
        dev.ramp(dac=0, amplitude=2000, up=100, hold=50, down=20)
        status = dev.read(index=0, length=16)

Several devices may be open at once, each by its own setting. A device
status other than 0 raises DeviceError; a value out of range or a byte list
that does not convert raises ValueError with rampctl's message, and then
nothing is sent. ramp_record() and waveform() need no device.
"""

from ._rampgen import (
    DEFAULT_TICK_HZ,
    Device,
    DeviceError,
    DeviceInfo,
    Waveform,
    list_devices,
    ramp_record,
    waveform,
)
from ._rampgen import __version__  # noqa: F401 -- offered, but not by import *

__all__ = [
    "DEFAULT_TICK_HZ",
    "Device",
    "DeviceError",
    "DeviceInfo",
    "Waveform",
    "list_devices",
    "ramp_record",
    "waveform",
]
