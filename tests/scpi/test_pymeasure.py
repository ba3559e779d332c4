"""rampgen.pymeasure.RampGenerator against a real `rampctl serve` on the
simulated device, with what reached the device read from its trace."""
import logging
import os
import subprocess
import sys

import pytest

pytest.importorskip("pymeasure")
from rampgen.pymeasure import Ramp, RampGenerator  # noqa: E402


@pytest.fixture
def gen(server):
    g = RampGenerator(f"TCPIP::127.0.0.1::{server.port}::SOCKET", timeout=5000)
    yield g
    g.adapter.connection.close()


def test_fields_are_kept_until_sent_then_status_reads_back_what_was_sent(server, gen):
    dac = gen.dac1
    dac.bias, dac.amplitude, dac.up, dac.hold, dac.down = 1000, 2000, 300, 40, 5
    assert (dac.bias, dac.amplitude, dac.up, dac.hold, dac.down) == (1000, 2000, 300, 40, 5)
    assert server.trace_lines() == []
    dac.output()
    gen.tick = 1000
    assert gen.tick == 1000.0
    status = dac.status
    assert status.running and status.divisor == 4000
    assert status.record == Ramp(1000, 2000, 300, 40, 5)
    assert 1000 <= status.output <= 3000
    assert gen.check_errors() == []

    dac.stop()
    assert not dac.status.running
    gen.dac2.load()  # the default fields, loaded without a start
    assert gen.dac2.status == (False, Ramp(0, 4999, 5000, 100, 30), 4000, 0)
    gen.dac2.start()
    assert gen.dac2.status.running
    assert [line.split(" status=")[0] for line in server.trace_lines()] == [
        "GenericVendorWrite request=C6 value=0001 index=0001 size=9",
        "GenericVendorWrite request=C6 value=8000 index=0FA0 size=0",
        "GenericVendorRead request=C6 value=0000 index=0001 capacity=22 received=16",
        "GenericVendorWrite request=C6 value=0002 index=0001 size=0",
        "GenericVendorRead request=C6 value=0000 index=0001 capacity=22 received=16",
        "GenericVendorWrite request=C6 value=0000 index=0002 size=9",
        "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 received=16",
        "GenericVendorWrite request=C6 value=0001 index=0002 size=0",
        "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 received=16",
    ]


def test_values_out_of_range_are_refused_before_sending(server, gen):
    for dac, field, value in [(gen.dac0, "down", 256), (gen.dac0, "bias", -1),
                              (gen.dac2, "amplitude", 65536), (gen.dac1, "up", 2.5),
                              (gen, "tick", 4_000_001)]:
        with pytest.raises(ValueError):
            setattr(dac, field, value)
    assert gen.check_errors() == []
    assert server.trace_lines() == []


def test_check_errors_reads_the_whole_queue_and_logs_it(server, gen, caplog):
    gen.tick = 10  # below 62 Hz: refused by the server
    gen.write("DAC0:NOTHING")
    gen.write("VENDor:WRITe 0,0,\"de ad\"")  # the simulator stalls it: a device status
    with caplog.at_level(logging.ERROR, logger="rampgen.pymeasure"):
        errors = gen.check_errors()
    assert [code for code, _ in errors] == [-222, -113, 31]
    assert errors[2][1] == "A device attached to the system is not functioning."
    assert len(caplog.records) == 3
    assert gen.check_errors() == []


def test_shutdown_stops_every_dac(server, gen):
    gen.start_all()
    assert all(d.status.running for d in gen.dacs)
    gen.shutdown()
    assert not any(d.status.running for d in gen.dacs)
    assert gen.id.startswith("rampgen,RAMPGEN-3DAC,sim,")


def test_rampgen_imports_without_pymeasure():
    script = (
        "import sys\n"
        "sys.modules['pymeasure'] = None\n"  # as if it were not installed
        "import rampgen\n"
        "rampgen.Device, rampgen.ramp_record\n"
        "try:\n"
        "    import rampgen.pymeasure\n"
        "except ImportError as e:\n"
        "    print(e)\n")
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         env=os.environ, check=True).stdout
    assert out == "rampgen.pymeasure needs PyMeasure (Debian: apt install python3-pymeasure)\n"


def test_the_readme_example_runs(server):
    readme = os.path.join(os.path.dirname(__file__), "../../README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    example = text.split("<!-- pymeasure example -->\n```python\n", 1)[1].split("```", 1)[0]
    assert len(example.splitlines()) == 5
    example = example.replace("::5025::", f"::{server.port}::")
    out = subprocess.run([sys.executable, "-c", example], capture_output=True, text=True,
                         env=os.environ, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.startswith("DacStatus(running=True, record=Ramp(bias=0, amplitude=2000, "
                                 "up=2500, hold=100, down=30), divisor=4000, output=")
    assert out.stdout.endswith(") []\n")
