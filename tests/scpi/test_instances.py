"""Two instances of rampctl-serve@.service, started as processes exactly as
the unit starts them: ExecStart read from the unit, its variables from each
instance's conf file. One serves sim:lab, the other an emulated USB device;
PyVISA drives both at once, and each device's trace holds its own requests
only. A third and a fourth instance, naming a device or a port already
served, stop at once and name the first."""
import os
import re
import shlex
import socket
import subprocess
import threading

import pytest
import pyvisa

from conftest import RAMPCTL, USB_HOST

UNIT = os.path.join(os.path.dirname(__file__), "../../dist/rampctl-serve@.service.in")
USB_ENV = {"LD_PRELOAD": "libumockdev-preload.so.0",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unit_lines(key):
    with open(UNIT) as f:
        return [line.split("=", 1)[1].strip() for line in f if line.startswith(key + "=")]


def read_conf(path):
    """An EnvironmentFile: KEY=VALUE lines, the value in quotes or bare."""
    env = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                key, value = line.split("=", 1)
                env[key] = " ".join(shlex.split(value)) if value else ""
    return env


class Instance:
    """rampctl-serve@NAME as systemd would run it, with /run/rampctl-serve in `run`."""

    def __init__(self, name, conf, run, wrapper=(), env=None):
        variables = read_conf(conf)
        command = unit_lines("ExecStart")[0].replace("@RAMPCTL_PATH@", RAMPCTL)
        command = command.replace("%i", name).replace("/run/rampctl-serve", str(run))
        argv = []
        for word in command.split():
            if word.startswith("$"):  # unquoted: split at blanks, gone when empty
                argv += variables.get(word[1:], "").split()
            else:
                argv.append(word)
        environment = dict(os.environ, **(env or {}), **variables)
        # The unit announces; here no daemon may hear it, so nothing leaves the host.
        environment["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={run}/no-bus"
        for setting in unit_lines("Environment"):
            key, value = setting.split("=", 1)
            environment[key] = value.replace("/run/rampctl-serve", str(run))
        self.process = subprocess.Popen(list(wrapper) + argv, stderr=subprocess.PIPE, text=True,
                                        env=environment)

    def wait_listening(self):
        for line in self.process.stderr:
            if "listening on" in line:
                return line
            assert "served already" not in line, line
        raise AssertionError(f"exited with {self.process.wait()} before listening")

    def refused(self):
        """The exit status and log of an instance that may not start."""
        _, err = self.process.communicate(timeout=20)
        return self.process.returncode, err

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)


def conf(path, device, port, trace):
    path.write_text(f"# as in /etc/rampctl-serve\nRIDODI_DEVICE={device}\n"
                    f'RAMPCTL_LISTEN="--listen 127.0.0.1:{port}"\nRAMPCTL_ALLOW=\n'
                    f'RAMPCTL_LIMITS="--max-clients 4 --idle-timeout 60"\nRIDODI_TRACE={trace}\n')
    return path


def trace_calls(path):
    with open(path) as f:
        return [re.search(r"value=(\w+) index=(\w+)", line).groups() for line in f]


@pytest.mark.skipif(not os.path.exists(USB_HOST), reason="needs build/rampgen_usb_host")
def test_two_instances_serve_two_devices_and_claim_them(tmp_path):
    run = tmp_path / "run"
    run.mkdir()
    ports = {"lab": free_port(), "usb": free_port()}
    lab = Instance("lab", conf(tmp_path / "lab.conf", "sim:lab", ports["lab"],
                               tmp_path / "lab.trace"), run)
    usb = Instance("usb", conf(tmp_path / "usb.conf", "usb:1d50:6018:RG0001", ports["usb"],
                               tmp_path / "usb.trace"), run, wrapper=[USB_HOST], env=USB_ENV)
    started = [lab, usb]
    try:
        lab.wait_listening()
        usb.wait_listening()

        rm = pyvisa.ResourceManager("@py")
        failures = []

        def drive(port, dac, bias):
            inst = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                                    read_termination="\n", write_termination="\n", timeout=10000)
            for i in range(40):
                inst.write(f"DAC{dac}:RAMP:BIAS {bias + i};:DAC{dac}:RAMP:OUTP")
                status = inst.query_binary_values(f"DAC{dac}:STAT?", datatype="B",
                                                  container=bytes)
                if status[0] != dac or int.from_bytes(status[2:4], "little") != bias + i:
                    failures.append((port, i, status.hex()))
            if inst.query("SYST:ERR?") != '0,"No error"':
                failures.append((port, "errors"))
            inst.close()

        threads = [threading.Thread(target=drive, args=(ports["lab"], 0, 100)),
                   threading.Thread(target=drive, args=(ports["usb"], 2, 200))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        rm.close()
        assert failures == []
        assert trace_calls(tmp_path / "lab.trace") == [("0001", "0000"), ("0000", "0000")] * 40
        assert trace_calls(tmp_path / "usb.trace") == [("0001", "0002"), ("0000", "0002")] * 40

        # The same device on another port, another device on a port in use.
        again = Instance("again", conf(tmp_path / "again.conf", "sim:lab", free_port(),
                                       tmp_path / "again.trace"), run)
        started.append(again)
        status, log = again.refused()
        assert status == 1
        assert re.search(r"the device sim:lab is served already by instance lab \(pid \d+\)", log)
        clash = Instance("clash", conf(tmp_path / "clash.conf", "sim:other", ports["usb"],
                                       tmp_path / "clash.trace"), run)
        started.append(clash)
        status, log = clash.refused()
        assert status == 1
        assert f"port {ports['usb']} is served already by instance usb" in log

        # A claim ends with its process: the device is free for the next.
        lab.stop()
        after = Instance("after", conf(tmp_path / "after.conf", "sim:lab", free_port(),
                                       tmp_path / "after.trace"), run)
        started.append(after)
        after.wait_listening()
    finally:
        for instance in started:
            if instance.process.poll() is None:
                instance.stop()
