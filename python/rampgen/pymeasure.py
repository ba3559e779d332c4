"""The ramp generator as a PyMeasure instrument, over the SCPI server that
``rampctl serve`` runs.

PyMeasure is imported here only, so ``import rampgen`` works without it;
this module needs it (Debian: python3-pymeasure).

    from rampgen.pymeasure import RampGenerator
    gen = RampGenerator("TCPIP::127.0.0.1::5025::SOCKET")
    gen.tick = 1000
    gen.dac1.amplitude = 2000
    gen.dac1.output()
"""
import collections
import logging

try:
    from pymeasure.instruments import Instrument
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError(
        "rampgen.pymeasure needs PyMeasure (Debian: apt install python3-pymeasure)"
    ) from error

__all__ = ["RampGenerator", "Dac", "DacStatus", "Ramp"]

log = logging.getLogger(__name__)
log.addHandler(logging.NullHandler())

Ramp = collections.namedtuple("Ramp", "bias amplitude up hold down")
Ramp.__doc__ = "A DAC's ramp record: bias and amplitude in counts, up, hold and down in ticks."

DacStatus = collections.namedtuple("DacStatus", "running record divisor output")
DacStatus.__doc__ = ("A DAC's status: whether it runs, its Ramp, the tick divisor "
                     "(4 MHz / divisor is the tick rate), and its output level in counts.")


def _whole(limit):
    """A validator for a whole number from 0 to `limit`, refused before it is sent:
    `%d` would otherwise cut 2.7 to 2 without a word."""
    def validate(value, _values):
        if isinstance(value, bool) or int(value) != value or not 0 <= value <= limit:
            raise ValueError(f"{value!r} is not a whole number from 0 to {limit}")
        return int(value)
    return validate


def _field(name, limit, what):
    return Instrument.control(
        f"RAMP:{name}?", f"RAMP:{name} %d", f"{what}, 0 to {limit}; kept by the server "
        "for this client until load() or output() sends the ramp.",
        validator=_whole(limit), get_process=int)


def decode_status(block):
    """The 16 status bytes of DAC<n>:STATus? as a DacStatus."""
    block = bytes(block)
    if len(block) < 16:
        raise ValueError(f"a DAC status is 16 bytes, not {len(block)}")
    word = lambda at: int.from_bytes(block[at:at + 2], "little")  # noqa: E731
    record = Ramp(word(2), word(4), word(6), word(8), block[10])
    return DacStatus(block[1] != 0, record, word(11), word(14))


class Dac:
    """One DAC of the generator: its ramp fields and commands, sent as DAC<n>:..."""

    bias = _field("BIAS", 65535, "The ramp's bias in counts")
    amplitude = _field("AMPLitude", 65535, "The ramp's amplitude in counts")
    up = _field("UP", 65535, "The ramp-up time in ticks")
    hold = _field("HOLD", 65535, "The hold time in ticks")
    down = _field("DOWN", 255, "The ramp-down time in ticks")

    def __init__(self, parent, index):
        self.parent = parent
        self.index = index
        self._prefix = f"DAC{index}:"

    def write(self, command):
        self.parent.write(self._prefix + command)

    def ask(self, command):
        return self.parent.ask(self._prefix + command)

    def values(self, command, **kwargs):
        return self.parent.values(self._prefix + command, **kwargs)

    def check_errors(self):
        return self.parent.check_errors()

    def load(self):
        """Sends the ramp fields without starting the DAC."""
        self.write("RAMP:LOAD")

    def output(self):
        """Sends the ramp fields and starts the DAC."""
        self.write("RAMP:OUTPut")

    def start(self):
        self.write("STARt")

    def stop(self):
        self.write("STOP")

    @property
    def status(self):
        """The DAC's status as the device reports it, decoded (DacStatus)."""
        return decode_status(self.parent.status_block(self.index))

    def __repr__(self):
        return f"<Dac {self.index} of {self.parent.name}>"


class RampGenerator(Instrument):
    """A three-DAC ramp generator served by ``rampctl serve``.

    `adapter` is a VISA resource ("TCPIP::HOST::5025::SOCKET") or a PyMeasure
    adapter. Through a resource name, PyVISA's pure-Python backend is used
    unless `visa_library` names another, and messages end in a line feed.
    """

    tick = Instrument.control(
        "TICK?", "TICK %d",
        "The tick rate in Hz, 62 to 4000000; reading it gives the rate the device's "
        "whole divisor makes (2498.43848 after 2498).",
        validator=_whole(4_000_000), get_process=float)

    def __init__(self, adapter, name="Ramp generator", **kwargs):
        if isinstance(adapter, str):
            kwargs.setdefault("visa_library", "@py")
            kwargs.setdefault("read_termination", "\n")
            kwargs.setdefault("write_termination", "\n")
        super().__init__(adapter, name, includeSCPI=True, **kwargs)
        self.dacs = tuple(Dac(self, index) for index in range(3))
        self.dac0, self.dac1, self.dac2 = self.dacs

    def status_block(self, index):
        """DAC<index>:STATus? as the bytes the server sends in its block."""
        connection = getattr(self.adapter, "connection", None)
        if connection is not None and hasattr(connection, "query_binary_values"):
            return connection.query_binary_values(f"DAC{index}:STATus?", datatype="B",
                                                  container=bytes)
        return _block_bytes(self.ask(f"DAC{index}:STATus?"))

    def start_all(self):
        self.write("ALL:STARt")

    def stop_all(self):
        self.write("ALL:STOP")

    def reset(self):
        """*RST: all DACs stopped, the default tick, the server's fields for this client reset."""
        self.write("*RST")

    def check_errors(self):
        """Reads SYST:ERR? until the queue is empty; logs and returns each
        error as (code, message). A positive code is the device's status."""
        errors = []
        for _ in range(64):  # the queue holds 32: a bound, not a wait without end
            code, _, message = self.ask("SYST:ERR?").strip().partition(",")
            code = int(code)
            if code == 0:
                break
            message = message.strip().strip('"')
            log.error("%s: error %d, %s", self.name, code, message)
            errors.append((code, message))
        return errors

    def shutdown(self):
        """Stops every DAC and lets the instrument go."""
        self.stop_all()
        super().shutdown()


def _block_bytes(text):
    """An IEEE 488.2 definite-length block read as text (#<n><length><data>)."""
    if not text.startswith("#") or len(text) < 2:
        raise ValueError(f"not a block: {text[:20]!r}")
    digits = int(text[1])
    length = int(text[2:2 + digits])
    return text[2 + digits:2 + digits + length].encode("latin-1")
