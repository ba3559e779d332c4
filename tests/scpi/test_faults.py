"""Clients and devices that misbehave: each gets a clear error or is closed
with a log line that says why, and the server goes on serving the others."""
import os
import random
import signal
import socket
import struct
import subprocess
import threading
import time

import pytest

from conftest import LineClient, RAMPCTL, STOP_NAME, USB_HOST, WINDOWS

IDN = "rampgen,RAMPGEN-3DAC,"


def still_serves(server):
    client = LineClient(server.connect())
    assert client.query("*IDN?").startswith(IDN)
    client.sock.close()


def test_a_client_killed_in_the_middle_of_a_block(server):
    victim = server.connect()
    victim.sendall(b"VEND:WRIT 0,0,#565535" + b"\n" * 1000)
    time.sleep(0.1)
    # A reset rather than a polite close: as when the client's process is killed.
    victim.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    victim.close()
    server.wait_for_log(r"connection 1 from .* closed: ")
    still_serves(server)
    assert server.trace_lines() == []


def test_a_client_that_closes_in_the_middle_of_a_message_is_told_apart(server):
    victim = server.connect()
    victim.sendall(b"VEND:WRIT 0,0,#3100abc")
    victim.shutdown(socket.SHUT_WR)
    assert victim.recv(10) == b""
    server.wait_for_log(r"connection 1 from .* closed: closed by the client in the middle of a message")


def test_a_10_mb_line_is_an_overrun_and_the_connection_goes_on(server):
    client = LineClient(server.connect())
    line = b"DAC0:RAMP:BIAS " + b"9" * (10 << 20)
    sender = threading.Thread(target=client.send, args=(line + b"\n",))
    sender.start()  # the server reads it all while we wait for nothing
    sender.join()
    assert client.query("*IDN?").startswith(IDN)
    assert client.query("SYST:ERR?;ERR?") == \
        '-363,"Input buffer overrun;the message was longer than the server takes";0,"No error"'
    assert server.trace_lines() == []


def test_binary_garbage_gives_errors_and_no_request(server):
    rng = random.Random(20)
    # "#" may start a block whose length swallows what follows; without it the
    # test knows where the garbage ends.
    garbage = bytes(b for b in rng.randbytes(1 << 20) if b != ord("#"))
    client = LineClient(server.connect())
    client.send(garbage + b"\n")
    assert client.query("*IDN?").startswith(IDN)
    count = int(client.query("SYST:ERR:COUN?"))
    assert count == 32  # full, the last place -350
    errors = [client.query("SYST:ERR?") for _ in range(count)]
    assert errors[-1] == '-350,"Queue overflow"'
    assert all(e.split(",")[0] in ("-102", "-109", "-113", "-161", "-363") for e in errors[:-1])
    assert server.trace_lines() == []
    still_serves(server)


def test_a_client_that_never_reads_is_dropped(server):
    lazy = server.connect()
    lazy.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    other = LineClient(server.connect())

    def flood():
        try:
            for _ in range(400):
                lazy.sendall(b"*IDN?;*IDN?;*IDN?;*IDN?\n" * 500)
        except OSError:
            pass  # dropped, as it should be

    sender = threading.Thread(target=flood)
    sender.start()
    server.wait_for_log(r"connection 1 from .* closed: stopped reading its answers", timeout=30)
    assert other.query("*IDN?").startswith(IDN)
    lazy.close()
    sender.join()


def test_a_connection_from_outside_allow_is_closed_at_once(start_server):
    server = start_server(["--listen", "127.0.0.1:0", "--allow", "127.0.0.2/32"])
    outsider = server.connect(source="127.0.0.3")
    outsider.settimeout(5)
    try:
        assert outsider.recv(10) == b""
    except ConnectionResetError:
        pass
    server.wait_for_log(r"connection from 127\.0\.0\.3:\d+ refused: outside the allowed addresses")
    insider = LineClient(server.connect(source="127.0.0.2"))
    assert insider.query("*IDN?").startswith(IDN)


def test_listening_beyond_this_host_needs_allow():
    result = subprocess.run([RAMPCTL, "--device", "sim", "serve", "--listen", "0.0.0.0:0"],
                            capture_output=True, text=True, timeout=10)
    assert result.returncode == 2
    assert "--allow" in result.stderr and "0.0.0.0:0" in result.stderr


def test_too_many_clients_and_idle_ones_are_closed(start_server):
    server = start_server(["--listen", "127.0.0.1:0", "--max-clients", "2",
                           "--idle-timeout", "1"])
    first, second = LineClient(server.connect()), LineClient(server.connect())
    assert first.query("*OPC?") == "1" and second.query("*OPC?") == "1"
    third = server.connect()
    assert third.recv(10) == b""
    server.wait_for_log(r"refused: 2 clients already connected")
    server.wait_for_log(r"connection 1 from .* closed: idle for 1 s", timeout=5)


def test_sigterm_closes_the_clients_and_exits_0(start_server):
    server = start_server()
    client = LineClient(server.connect())
    assert client.query("*OPC?") == "1"
    assert server.stop() == 0
    assert client.sock.recv(10) == b""
    assert any("closed: the server is stopping" in line for line in server.log)
    assert any(f"stopping on {STOP_NAME}" in line for line in server.log), server.log


@pytest.mark.skipif(not os.path.exists(USB_HOST), reason="needs build/rampgen_usb_host")
def test_an_unplug_while_clients_wait(start_server):
    env = {"LD_PRELOAD": "libumockdev-preload.so.0",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    server = start_server(device="usb:1d50:6018:RG0001", wrapper=[USB_HOST], env=env)
    clients = [LineClient(server.connect()) for _ in range(4)]
    for c in clients:
        assert c.query("DAC0:STAT?").startswith("#216")
    answers = [[] for _ in clients]
    stop = threading.Event()

    def keep_asking(client, into):
        while not stop.is_set():
            into.append(client.query("DAC0:STAT?"))

    threads = [threading.Thread(target=keep_asking, args=(c, a)) for c, a in zip(clients, answers)]
    for t in threads:
        t.start()
    time.sleep(0.3)
    server.process.send_signal(signal.SIGUSR1)  # the host unplugs the device
    time.sleep(1.0)
    assert server.process.poll() is None, server.log
    # Queries that need no device are answered meanwhile.
    bystander = LineClient(server.connect())
    assert bystander.query("*IDN?").startswith(IDN + "RG0001,")
    stop.set()
    for t in threads:
        t.join()
    for client, got in zip(clients, answers):
        assert "#10" in got  # an empty block for the reads that failed
        error = client.query("SYST:ERR?")
        assert error.startswith(("1167,", "31,", "2,", "121,")) and '"' in error, error
    server.process.send_signal(signal.SIGUSR2)  # and plugs it back
    deadline = time.monotonic() + 10
    while bystander.query("DAC0:STAT?") == "#10" and time.monotonic() < deadline:
        time.sleep(0.1)
    assert bystander.query("DAC0:STAT?").startswith("#216")


def test_a_block_announcing_more_than_the_limit_ends_the_connection(server):
    client = server.connect()
    client.settimeout(10)
    # Everything after the header would otherwise wait for a gigabyte to pass.
    client.sendall(b"*OPC?\nVEND:WRIT 0,0,#9999999999\n*IDN?\n")
    got = b""
    while chunk := client.recv(100):
        got += chunk
    assert got == b"1\n"
    server.wait_for_log(r"connection 1 from .*: a block announced more than the server takes \(-363\)")
    server.wait_for_log(r"connection 1 from .* closed: a block announced more")
    assert server.trace_lines() == []
    still_serves(server)


def test_a_client_trickling_a_message_is_closed(start_server):
    server = start_server(["--listen", "127.0.0.1:0", "--message-timeout", "1"])
    trickler = server.connect()
    deadline = time.monotonic() + 5
    with pytest.raises(OSError):
        for byte in b"*IDN" * 100:  # a byte every 0.2 s keeps it from being idle
            trickler.sendall(bytes([byte]))
            time.sleep(0.2)
            assert time.monotonic() < deadline, "still connected"
    server.wait_for_log(r"connection 1 from .* closed: did not finish a message within 1 s")
    # A client that finishes its messages in time is not touched.
    patient = LineClient(server.connect())
    for _ in range(3):
        assert patient.query("*OPC?") == "1"
        time.sleep(0.6)


def test_a_last_message_without_its_line_feed_never_runs(server):
    # A client killed half-way through a command closes just like this one.
    client = server.connect()
    client.sendall(b"*IDN?\nDAC0:STAR")
    client.shutdown(socket.SHUT_WR)
    client.settimeout(10)
    assert client.recv(100).startswith(IDN.encode())
    server.wait_for_log(r"connection 1 from .* closed: closed by the client in the middle of a message$")
    assert server.trace_lines() == []


@pytest.mark.skipif(WINDOWS, reason="POSIX signals; Windows stops on Ctrl+C, tested elsewhere")
@pytest.mark.parametrize("name", ["SIGHUP", "SIGINT", "SIGTERM"])
def test_hangup_and_interrupt_close_like_terminate(start_server, name):
    server = start_server()
    client = LineClient(server.connect())
    assert client.query("*OPC?") == "1"
    server.process.send_signal(getattr(signal, name))
    assert server.process.wait(timeout=20) == 0
    assert client.sock.recv(10) == b""
    server.wait_for_log(f"stopping on {name}")
