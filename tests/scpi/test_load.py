"""32 clients at once, 1,000 commands each, valid and malformed mixed, with
16 clients trickling a byte at a time alongside: every answer is its own
query's, the tricklers are closed and come back, the trace holds exactly the
valid requests, and memory and descriptors end where they began."""
import collections
import os
import random
import socket
import threading
import time

from conftest import LineClient

CLIENTS = 32
TRICKLERS = 16
MESSAGE_TIMEOUT = 2
COMMANDS = 1000
BATCH = 25  # messages sent before their answers are read


def record_of(bias):
    fields = [bias.to_bytes(2, "little"), (4999).to_bytes(2, "little"),
              (5000).to_bytes(2, "little"), (100).to_bytes(2, "little"), bytes([30])]
    return " ".join(f"{b:02X}" for b in b"".join(fields))


class ErrorQueueModel:
    """What the client's SYSTem:ERRor? must answer: 32 places, the last -350 when full."""

    def __init__(self):
        self.codes = []

    def push(self, code):
        if len(self.codes) < 31:
            self.codes.append(code)
        elif len(self.codes) == 31:
            self.codes.append(-350)

    def pop(self):
        return self.codes.pop(0) if self.codes else 0


def run_client(port, seed, identity, expected_trace, failures):
    rng = random.Random(seed)
    client = LineClient(__import__("socket").create_connection(("127.0.0.1", port)))
    bias = [0, 0, 0]
    errors = ErrorQueueModel()
    sent = 0
    try:
        while sent < COMMANDS:
            batch = []
            for _ in range(min(BATCH, COMMANDS - sent)):
                dac = rng.randrange(3)
                kind = rng.randrange(8)
                if kind == 0:  # a field, set and read back in one message
                    bias[dac] = rng.randrange(65536)
                    batch.append((f"DAC{dac}:RAMP:BIAS {bias[dac]};BIAS?", str(bias[dac])))
                elif kind == 1:
                    batch.append((f"DAC{dac}:RAMP:LOAD", None))
                    expected_trace.append("GenericVendorWrite request=C6 value=0000 "
                                          f"index=000{dac} size=9 status=0 data={record_of(bias[dac])}")
                elif kind == 2:
                    batch.append((f"dac{dac}:stat?", ("block", dac)))
                    expected_trace.append("GenericVendorRead request=C6 value=0000 "
                                          f"index=000{dac} capacity=22 received=16 status=0")
                elif kind == 3:
                    batch.append(("*IDN?", identity))
                elif kind == 4:
                    errors.push(-113)
                    batch.append((f"DAC{dac}:RAMP:BIAS 1;BOGUS{rng.randrange(99)}", None))
                elif kind == 5:
                    errors.push(-222)
                    batch.append((f"DAC{dac}:RAMP:BIAS {65536 + rng.randrange(9)}", None))
                elif kind == 6:
                    errors.push(-102)
                    batch.append((f"DAC{dac}:RAMP:BIAS={rng.randrange(9)}", None))
                else:
                    batch.append(("SYST:ERR?", ("error", errors.pop())))
            client.send("\n".join(text for text, _ in batch))
            sent += len(batch)
            for text, expected in batch:
                if expected is None:
                    continue
                answer = client.answer()
                if isinstance(expected, tuple) and expected[0] == "block":
                    ok = len(answer) == 4 + 16 and answer.startswith("#216") and \
                        ord(answer[4]) == expected[1]
                elif isinstance(expected, tuple):
                    ok = answer.startswith(f"{expected[1]},")
                else:
                    ok = answer == expected
                if not ok:
                    failures.append(f"client {seed}: {text!r} answered {answer!r}")
                    return
    except Exception as error:  # a failure in a thread must reach the test
        failures.append(f"client {seed}: {error!r}")
    finally:
        client.sock.close()


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def fd_count(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def run_round(server, seed, trace):
    first = LineClient(server.connect())
    identity = first.query("*IDN?")
    first.sock.close()
    failures = []
    threads = [threading.Thread(target=run_client,
                                args=(server.port, seed + i, identity, trace, failures))
               for i in range(CLIENTS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failures


def wait_closed(server, count):
    """Until `count` connections were closed, so the server let go of them."""
    for i in range(1, count + 1):
        server.wait_for_log(rf"connection {i} from .* closed")


def trickle(port, stop, closures):
    """A byte every quarter second of a message that never ends; again when closed."""
    while not stop.is_set():
        s = socket.create_connection(("127.0.0.1", port))
        try:
            while not stop.wait(0.25):
                s.sendall(b"*")
        except OSError:  # closed by the server, as it should be
            closures.append(1)
        finally:
            s.close()


def wait_all_closed(server, timeout=20):
    """Until every connection opened was closed again."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        opened = sum(" opened" in line for line in server.log)
        if opened == sum(" closed: " in line for line in server.log):
            return
        time.sleep(0.1)
    raise AssertionError("connections left open")


def test_32_clients_of_1000_commands(start_server):
    server = start_server(["--listen", "127.0.0.1:0", "--max-clients", str(CLIENTS + TRICKLERS),
                           "--message-timeout", str(MESSAGE_TIMEOUT)])
    pid = server.process.pid
    warm_trace = []
    assert run_round(server, 1000, warm_trace) == []
    wait_closed(server, CLIENTS + 1)
    rss, fds = rss_kib(pid), fd_count(pid)
    done = len(server.trace_lines())

    trace = []
    stop, closures = threading.Event(), []
    tricklers = [threading.Thread(target=trickle, args=(server.port, stop, closures))
                 for _ in range(TRICKLERS)]
    for t in tricklers:
        t.start()
    started = time.monotonic()
    assert run_round(server, 0, trace) == []
    # Each trickler held its place for at most the message timeout, at least once.
    time.sleep(max(0, started + MESSAGE_TIMEOUT + 1.5 - time.monotonic()))
    stop.set()
    for t in tricklers:
        t.join()
    assert len(closures) >= TRICKLERS
    server.wait_for_log(rf"closed: did not finish a message within {MESSAGE_TIMEOUT} s")
    wait_all_closed(server)
    assert fd_count(pid) == fds
    # The heap may keep some pages of fragments, more on a loaded machine; a
    # leak of one message per command would be megabytes. Under AddressSanitizer freed memory waits in
    # its quarantine, so there resident memory measures nothing.
    if os.environ.get("SCPI_MEMORY_CHECK", "1") == "1":
        assert rss_kib(pid) <= rss + 2048, (rss, rss_kib(pid))

    # Exactly the valid requests, each once; a read's data varies with time.
    lines = server.trace_lines()[done:]
    got = collections.Counter(line.split(" data=")[0] if "Read" in line else line
                              for line in lines)
    assert got == collections.Counter(trace)
