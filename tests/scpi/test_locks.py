"""The device's lock between clients of a real server on the simulated
device: a race for it, and holders that vanish. The trace tells whose
requests reached the device: client A only ever names DAC 0, client B DAC 1."""
import re
import signal
import subprocess
import sys
import threading
import time

from conftest import LineClient

LOCKED = '170,"The requested resource is in use.;the device is locked by another client"'


def test_two_clients_racing_for_the_lock_1000_times(server):
    """Each round a client asks for the lock. Holding it, it sends a start and
    a stop of its own DAC and lets go; refused, it tries a start of its own
    DAC anyway, which must fail unsent. The trace is then whole start-stop
    pairs, never one client's request inside the other's pair."""
    rounds = 500  # per client: 1000 requests for the lock in all
    held = {0: 0, 1: 0}
    problems = []

    def client(dac):
        c = LineClient(server.connect())
        for _ in range(rounds):
            if c.query("SYST:LOCK:REQ?") == "1":
                held[dac] += 1
                reply = c.query(f"DAC{dac}:STAR;:DAC{dac}:STOP;:SYST:LOCK:OWN?;:SYST:ERR?")
                if reply != 'SELF;0,"No error"':
                    problems.append(reply)
                c.send("SYST:LOCK:REL")
            else:
                reply = c.query(f"DAC{dac}:STAR;:SYST:ERR?")
                if reply not in (LOCKED, '0,"No error"'):  # it may be free again by then
                    problems.append(reply)
        c.sock.close()

    threads = [threading.Thread(target=client, args=(dac,)) for dac in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert problems == []
    assert held[0] > 0 and held[1] > 0

    calls = [re.search(r"value=(\d{4}) index=(\d{4})", line).groups()
             for line in server.trace_lines()]
    # Outside the lock a start may pass alone; inside, a start is followed by
    # the same client's stop, and nothing of the other comes between.
    stops = [i for i, (value, _) in enumerate(calls) if value == "0002"]
    assert len(stops) == held[0] + held[1]
    for i in stops:
        assert calls[i - 1] == ("0001", calls[i][1]), (i, calls[i - 1:i + 1])


def test_a_holder_killed_mid_command_lets_go_of_the_lock(server):
    # The holder is a process of its own, killed with half a message sent.
    holder = subprocess.Popen(
        [sys.executable, "-c",
         "import socket, sys, time\n"
         f"s = socket.create_connection(('127.0.0.1', {server.port}))\n"
         "s.sendall(b'SYST:LOCK:REQ?\\n')\n"
         "answer = s.recv(100).decode().strip()\n"
         "s.sendall(b'DAC0:STAR;:DAC0:ST')\n"
         "print(answer, flush=True)\n"
         "time.sleep(60)\n"],
        stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline().strip() == "1"
    other = LineClient(server.connect())
    assert other.query("SYST:LOCK:OWN?") == "OTHER"
    assert other.query("DAC1:STAR;:SYST:ERR?") == LOCKED
    holder.send_signal(signal.SIGKILL)
    holder.wait()
    server.wait_for_log(r"closed: closed by the client in the middle of a message")
    assert other.query("SYST:LOCK:OWN?;REQ?") == "NONE;1"
    assert other.query("DAC1:STAR;:SYST:ERR?") == '0,"No error"'
    # Nothing of the holder's half message ran, nothing of the refused start was sent.
    assert [line.split(" size=")[0] for line in server.trace_lines()] == [
        "GenericVendorWrite request=C6 value=0001 index=0001"]


def test_an_idle_holder_loses_the_lock_with_its_connection(start_server):
    server = start_server(["--listen", "127.0.0.1:0", "--idle-timeout", "1"])
    holder = LineClient(server.connect())
    assert holder.query("SYST:LOCK:REQ?") == "1"
    other = LineClient(server.connect())
    # The other client keeps talking, so only the holder idles out.
    deadline = time.monotonic() + 10
    while other.query("SYST:LOCK:OWN?") == "OTHER":
        assert time.monotonic() < deadline
        time.sleep(0.2)
    server.wait_for_log(r"connection 1 .* closed: idle for 1 s")
    assert other.query("SYST:LOCK:REQ?") == "1"
