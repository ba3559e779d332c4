"""The server driven by PyVISA's pure-Python backend, as a lab script drives
an instrument, on the simulated device, with the library's trace checked
line by line."""
import re

import pyvisa
import pytest

from conftest import WINDOWS


@pytest.fixture
def rm():
    manager = pyvisa.ResourceManager("@py")
    yield manager
    manager.close()


def test_identifies_itself(server, rm):
    inst = server.resource(rm)
    maker, model, serial, version = inst.query("*IDN?").split(",")
    assert (maker, model, serial) == ("rampgen", "RAMPGEN-3DAC", "sim")
    assert version[0].isdigit()


def test_ramp_output_then_status_read_back_as_sent(server, rm):
    inst = server.resource(rm)
    inst.write("DAC1:RAMP:BIAS 1000;AMPLitude 2000;UP 300;HOLD 40;DOWN 5")
    assert inst.query("DAC1:RAMP?") == "1000,2000,300,40,5"
    assert server.trace_lines() == []  # fields are kept until sent
    inst.write("DAC1:RAMP:OUTPut")
    inst.write("TICK 1000")
    status = inst.query_binary_values("DAC1:STATus?", datatype="B", container=bytes)
    assert inst.query("SYST:ERR?") == '0,"No error"'

    record = bytes([0xE8, 0x03, 0xD0, 0x07, 0x2C, 0x01, 0x28, 0x00, 0x05])
    assert len(status) == 16
    assert status[0] == 1 and status[1] == 1  # DAC 1, running
    assert status[2:11] == record
    assert status[11:13] == (4000).to_bytes(2, "little")  # 4 MHz / 1000 Hz
    data = " ".join(f"{b:02X}" for b in status)
    assert server.trace_lines() == [
        "GenericVendorWrite request=C6 value=0001 index=0001 size=9 status=0 data="
        + " ".join(f"{b:02X}" for b in record),
        "GenericVendorWrite request=C6 value=8000 index=0FA0 size=0 status=0 data=null",
        f"GenericVendorRead request=C6 value=0000 index=0001 capacity=22 received=16 status=0 "
        f"data={data}",
    ]


def test_the_rest_of_the_window_start_stop_reset_raw_requests(server, rm):
    inst = server.resource(rm)
    inst.write("DAC0:STAR;:ALL:STOP;:BOAR:RANG 2")
    inst.write_binary_values("VEND:WRIT 1,2,", [0x01, 0x0A, 0xFF], datatype="B")
    inst.write('VEND:WRIT 0,0,"de ad"')
    assert inst.query_binary_values("VEND:READ? 0,2,4", datatype="B", container=bytes) == \
        bytes([2, 0, 0, 0])
    inst.write("*RST")
    assert inst.query("TICK?;*OPC?") == "2500;1"
    assert server.trace_lines() == [
        "GenericVendorWrite request=C6 value=0001 index=0000 size=0 status=0 data=null",
        *[f"GenericVendorWrite request=C6 value=0002 index=000{d} size=0 status=0 data=null"
          for d in range(3)],
        "DACSetBoardRange range=2 status=0",
        "GenericVendorWrite request=C6 value=0001 index=0002 size=3 status=31 data=01 0A FF",
        "GenericVendorWrite request=C6 value=0000 index=0000 size=2 status=31 data=DE AD",
        "GenericVendorRead request=C6 value=0000 index=0002 capacity=4 received=4 status=0 "
        "data=02 00 00 00",
        *[f"GenericVendorWrite request=C6 value=0002 index=000{d} size=0 status=0 data=null"
          for d in range(3)],
        "GenericVendorWrite request=C6 value=8000 index=0640 size=0 status=0 data=null",
    ]
    # The simulator stalls raw writes it does not know: the window's status text.
    # Windows gives the system's own text (wine's differs from Windows').
    error = inst.query("SYST:ERR?")
    if WINDOWS:
        assert re.fullmatch(r'31,"[^"\n]+"', error), error
    else:
        assert error == '31,"A device attached to the system is not functioning."'


def test_error_queue_after_bad_commands_and_nothing_sent(server, rm):
    inst = server.resource(rm)
    inst.write("DAC0:RAMP:AMPL 70000")
    inst.write("DAC3:STOP")
    inst.write("DAC0:RAMP:UP zz")
    inst.write("DAC0:LOAD")
    inst.write("DAC0:RAMP:OUTP;TICK")  # fails whole: the output is not sent
    inst.write("TICK 10")
    assert inst.query("SYST:ERR:COUN?") == "6"
    assert [inst.query("SYST:ERR?") for _ in range(7)] == [
        "-222,\"Data out of range;'70000' is out of range for amplitude; use 0 to 65535\"",
        '-222,"Data out of range;DAC3 is not a DAC; use DAC0, DAC1 or DAC2"',
        "-224,\"Illegal parameter value;'zz' is not a valid integer value\"",
        '-113,"Undefined header;DAC0:LOAD"',
        '-109,"Missing parameter;TICK takes 1 parameter"',
        '-222,"Data out of range;\'10\' is out of range for tick; use 62 to 4000000"',
        '0,"No error"',
    ]
    assert inst.query("*ESR?") == str(0x20 | 0x10)  # command and execution errors
    assert server.trace_lines() == []


def test_each_client_has_its_own_fields_and_errors(server, rm):
    first, second = server.resource(rm), server.resource(rm)
    first.write("DAC2:RAMP:BIAS 11;:BOGUS")
    second.write("DAC2:RAMP:BIAS 22")
    assert first.query("DAC2:RAMP:BIAS?") == "0"  # the failed message set nothing
    assert second.query("DAC2:RAMP:BIAS?;:SYST:ERR:COUN?") == "22;0"
    assert first.query("SYST:ERR:COUN?") == "1"


def test_readme_example_runs_as_shown(server):
    """The README's PyVISA script, run as printed, on this server's port."""
    import os
    import re
    import subprocess

    readme = open(os.path.join(os.path.dirname(__file__), "../../README.md")).read()
    block = re.search(r"<!-- pyvisa example -->\s*```python\n(.*?)```", readme, re.S)
    assert block, "the README has no marked PyVISA example"
    script = block.group(1).replace("::5025::", f"::{server.port}::")
    result = subprocess.run(["/usr/bin/python3", "-c", script], capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    shown = re.search(r"<!-- pyvisa output -->\s*```\n(.*?)```", readme, re.S)
    assert shown and result.stdout == shown.group(1)
