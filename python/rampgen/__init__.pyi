# Type stubs of rampgen, for editors and type checkers; the docstrings are
# in the compiled module (help(rampgen.Device)).
from types import TracebackType
from typing import Literal, Optional, Union

__version__: str
DEFAULT_TICK_HZ: int

class DeviceError(Exception):
    """A device status other than 0."""

    status: int
    text: str
    reason: Optional[str]

class DeviceInfo:
    """One attached USB device, as a row of `rampctl list` shows it."""

    @property
    def setting(self) -> str: ...
    @property
    def serial(self) -> Optional[str]: ...
    @property
    def access(self) -> bool: ...
    @property
    def access_denied(self) -> bool: ...
    @property
    def manufacturer(self) -> Optional[str]: ...
    @property
    def product_name(self) -> Optional[str]: ...
    @property
    def ids(self) -> str: ...
    @property
    def vendor(self) -> int: ...
    @property
    def product(self) -> int: ...
    @property
    def bus(self) -> int: ...
    @property
    def ports(self) -> str: ...
    @property
    def problem(self) -> str: ...
    @property
    def hub(self) -> bool: ...

def list_devices(vendor: Optional[int] = None, product: Optional[int] = None, *, all: bool = False) -> list[DeviceInfo]:
    """The attached USB devices, optionally only those with these ids."""

class Device:
    """One ramp generator, opened by its device setting."""

    def __init__(self, setting: Optional[str] = None) -> None: ...
    @property
    def setting(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    def tick(self, hz: int) -> None: ...
    def ramp(
        self,
        *,
        dac: int = 0,
        bias: int = 0,
        amplitude: int = 4999,
        up: int = 5000,
        hold: int = 100,
        down: int = 30,
        load_only: bool = False,
    ) -> None: ...
    def start(self, dac: Union[int, Literal["all"]]) -> None: ...
    def stop(self, dac: Union[int, Literal["all"]]) -> None: ...
    def read(self, *, index: int = 0, length: int = 22, value: int = 0) -> bytes: ...
    def write(
        self, *, value: int = 0, index: int = 0, data: Union[bytes, bytearray, memoryview, str] = b""
    ) -> None: ...
    def board_range(self, code: int) -> None: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Device": ...
    def __exit__(
        self,
        exc_type: Optional[type[BaseException]],
        exc: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...

def ramp_record(
    bias: int = 0, amplitude: int = 4999, up: int = 5000, hold: int = 100, down: int = 30
) -> bytes:
    """The 9-byte ramp record Device.ramp sends for these fields."""

class Waveform:
    """One period of a ramp as the device plays it at a tick rate."""

    @property
    def corners(self) -> list[tuple[float, int]]: ...
    @property
    def ramp_up(self) -> float: ...
    @property
    def hold(self) -> float: ...
    @property
    def ramp_down(self) -> float: ...
    @property
    def period(self) -> float: ...
    @property
    def period_ticks(self) -> int: ...
    @property
    def rate_hz(self) -> float: ...
    @property
    def divisor(self) -> int: ...
    def value_at(self, tick: int) -> int: ...
    def samples(self) -> list[tuple[float, int]]: ...

def waveform(
    bias: int = 0,
    amplitude: int = 4999,
    up: int = 5000,
    hold: int = 100,
    down: int = 30,
    tick_hz: int = 2500,
) -> Waveform:
    """One period of the ramp these fields make at the tick rate tick_hz."""
