"""A careless host: a log nobody reads, too few descriptors, addresses taken
by other programs. The server goes on serving, or refuses to start and says why."""
import os
import re
import select
import signal
import socket
import subprocess
import threading
import time

import pytest

from conftest import RAMPCTL, LineClient

IDN = "rampgen,RAMPGEN-3DAC,"


def start_with_piped_log(*serve_args):
    """A server whose standard error is a pipe the test reads only when it wants."""
    process = subprocess.Popen([RAMPCTL, "--device", "sim", "serve", "--listen", "127.0.0.1:0",
                                *serve_args], stderr=subprocess.PIPE)
    first = b""
    while not first.endswith(b"\n"):
        ready, _, _ = select.select([process.stderr], [], [], 10)
        assert ready, "no first log line"
        first += os.read(process.stderr.fileno(), 1)
    port = int(re.search(rb"listening on 127\.0\.0\.1:(\d+)", first).group(1))
    return process, port


def query(port, text, timeout=5):
    client = LineClient(socket.create_connection(("127.0.0.1", port), timeout=timeout))
    try:
        return client.query(text)
    finally:
        client.sock.close()


def stop(process):
    process.send_signal(signal.SIGTERM)
    return process.wait(timeout=20)


def test_a_log_reader_that_has_gone_kills_nothing():
    process, port = start_with_piped_log()
    process.stderr.close()  # as `rampctl serve 2>&1 | head -1` does
    for _ in range(3):  # each opens and closes a connection: log lines into a broken pipe
        assert query(port, "*IDN?").startswith(IDN)
    assert process.poll() is None
    assert stop(process) == 0


def test_a_log_nobody_reads_never_holds_up_the_clients():
    process, port = start_with_piped_log()
    # Far more lines than a pipe holds; each pair is two lines.
    for _ in range(1500):
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
    assert query(port, "*IDN?").startswith(IDN)

    got = []

    def drain():
        while chunk := os.read(process.stderr.fileno(), 65536):
            got.append(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    deadline = time.monotonic() + 10
    while b"log lines dropped" not in b"".join(got) and time.monotonic() < deadline:
        query(port, "*OPC?")  # a line after the room came back carries the count
        time.sleep(0.1)
    assert stop(process) == 0
    reader.join()
    log = b"".join(got).decode()
    assert re.search(r"rampctl serve: \d+ log lines dropped", log), log[-500:]


def limited_files(soft, hard):
    import resource
    return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def test_a_max_clients_the_file_limit_cannot_meet_is_refused():
    result = subprocess.run([RAMPCTL, "--device", "sim", "serve", "--listen", "127.0.0.1:0",
                             "--max-clients", "100"], preexec_fn=limited_files(40, 40),
                            capture_output=True, text=True, timeout=10)
    assert result.returncode == 2
    assert "--max-clients 100 needs" in result.stderr and "limit is 40" in result.stderr


def test_the_soft_file_limit_is_raised_for_max_clients(start_server):
    import resource
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    if hard != resource.RLIM_INFINITY and hard < 400:
        pytest.skip("the hard file limit is too low here")
    server = start_server(["--listen", "127.0.0.1:0", "--max-clients", "100"],
                          preexec_fn=limited_files(40, hard))
    clients = [LineClient(server.connect()) for _ in range(100)]
    for client in clients:
        assert client.query("*OPC?") == "1"
    assert not any("refused" in line or "cannot take" in line for line in server.log)


def test_the_default_start_stops_when_another_program_holds_ipv6_loopback():
    if not socket.has_ipv6:
        pytest.skip("no IPv6 here")
    taken = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
    try:
        taken.bind(("::1", 5025))
    except OSError as error:
        taken.close()
        pytest.skip(f"cannot hold [::1]:5025 here: {error}")
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
            try:
                probe.bind(("127.0.0.1", 5025))
            except OSError:
                pytest.skip("127.0.0.1:5025 is in use")
        taken.listen()
        result = subprocess.run([RAMPCTL, "--device", "sim", "serve"], capture_output=True,
                                text=True, timeout=10)
        assert result.returncode == 1
        assert "cannot listen on [::1]:5025" in result.stderr
    finally:
        taken.close()
