"""One refusal, every front end: the same wrong input is refused before
anything is sent, whether it comes from rampctl, the Python module or a SCPI
client. Run beside two emulated ramp generators with the same ids
(`rampgen_usb_host --both-open`), so a setting can name both."""
import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "scpi"))
from conftest import LineClient, Server  # noqa: E402

import rampgen  # noqa: E402

RAMPCTL = os.environ["RAMPCTL"]
BOTH = "usb:1d50:6018"  # the ids both emulated devices carry


class Refusal:
    def __init__(self, refused, message, sent):
        self.refused, self.message, self.sent = refused, message, sent


def rampctl(*words, device="sim", script=None):
    def run(tmp_path):
        trace = tmp_path / "trace"
        argv = [RAMPCTL, "--device", device, "--trace", str(trace)]
        argv += ["-f", "-"] if script is not None else list(words)
        done = subprocess.run(argv, input=script, capture_output=True)
        sent = trace.read_text().splitlines() if trace.exists() else []
        return Refusal(done.returncode == 2, done.stderr.decode(errors="replace"), sent)
    return run


def python(call):
    def run(_tmp_path):
        trace = os.environ["RIDODI_TRACE"]
        before = os.path.getsize(trace) if os.path.exists(trace) else 0
        try:
            with rampgen.Device("sim") as device:
                call(device)
            refused, message = False, ""
        except ValueError as error:
            refused, message = True, str(error)
        sent = []
        if os.path.exists(trace):  # made on the first call that is traced
            with open(trace, encoding="ascii") as f:
                f.seek(before)
                sent = f.read().splitlines()
        return Refusal(refused, message, sent)
    return run


def python_open(setting):
    def run(_tmp_path):
        try:
            rampgen.Device(setting).close()
            return Refusal(False, "", [])
        except ValueError as error:
            return Refusal(True, str(error), [])
    return run


def scpi(message):
    def run(tmp_path):
        server = Server(tmp_path)
        try:
            client = LineClient(server.connect())
            client.send(message)
            error = client.query("SYST:ERR?")
            return Refusal(not error.startswith("0,"), error, server.trace_lines())
        finally:
            server.stop()
    return run


def scpi_serving(device):
    def run(tmp_path):
        done = subprocess.run([RAMPCTL, "--device", device, "serve", "--listen", "127.0.0.1:0"],
                              capture_output=True, text=True, timeout=20)
        return Refusal(done.returncode == 2, done.stderr, [])
    return run


NUL_BYTES = "'$09\\0' is not a valid integer value"
TICK_0 = "'0' is out of range for tick; use 62 to 4000000"
DAC_3 = "'3' is out of range for dac; use 0 to 2"
SEVERAL = f"'{BOTH}' names 2 attached devices; name one of them:"

CASES = [
    ("NUL in a byte list", "rampctl", rampctl(script=b"write 01 02 09\0 zz\n"), "NUL byte"),
    ("NUL in a byte list", "python", python(lambda d: d.write(data="01 02 09\0 zz")), NUL_BYTES),
    # The server names the byte as typed, its NUL escaped.
    ("NUL in a byte list", "scpi", scpi(b'VEND:WRIT 0,0,"01 02 09\0 zz"\n'),
     "'09\\x00' is not a byte"),
    ("NUL in a number", "python", python(lambda d: d.start("1\0")),
     "'1\\0' is not a valid integer value."),
    ("NUL in a setting", "python", python_open("sim\0garbage"), "'sim\\0garbage' holds a NUL byte"),
    ("DAC 3", "rampctl", rampctl("ramp", "--dac", "3"), DAC_3),
    ("DAC 3", "python", python(lambda d: d.ramp(dac=3)), DAC_3),
    ("DAC 3", "scpi", scpi("DAC3:RAMP:OUTP"), "DAC3 is not a DAC"),
    ("tick 0", "rampctl", rampctl("tick", "0"), TICK_0),
    ("tick 0", "python", python(lambda d: d.tick(0)), TICK_0),
    ("tick 0", "scpi", scpi("TICK 0"), TICK_0),
    ("several devices", "rampctl", rampctl("read", device=BOTH), SEVERAL),
    ("several devices", "python", python_open(BOTH), SEVERAL),
    ("several devices", "scpi", scpi_serving(BOTH), SEVERAL),
]


@pytest.fixture(scope="module", autouse=True)
def two_devices():
    if len(rampgen.list_devices(0x1D50, 0x6018)) != 2:
        pytest.skip("not run beside rampgen_usb_host --both-open")


@pytest.mark.parametrize("front_end, message", [c[2:] for c in CASES],
                         ids=[f"{c[0]}, {c[1]}" for c in CASES])
def test_refused_unsent(tmp_path, front_end, message):
    result = front_end(tmp_path)
    assert result.refused, result.message
    assert message in result.message
    assert result.sent == []
