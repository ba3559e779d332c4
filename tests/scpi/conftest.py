"""The server as a whole process, started the way a user starts it, and
clients that are not ours (PyVISA) or are as plain as can be (a socket)."""
import os
import re
import signal
import socket
import subprocess
import threading
import time

import pytest

RAMPCTL = os.environ.get("RAMPCTL", os.path.join(os.path.dirname(__file__), "../../build/rampctl"))
USB_HOST = os.environ.get("USB_HOST", os.path.join(os.path.dirname(RAMPCTL), "rampgen_usb_host"))
# rampctl.exe under wine (make test-windows): Windows has no SIGTERM, and wine
# hands a SIGINT to the program as the console's Ctrl+C.
WINDOWS = os.environ.get("RAMPCTL_WINDOWS") == "1"
STOP_SIGNAL = signal.SIGINT if WINDOWS else signal.SIGTERM
STOP_NAME = "Ctrl+C" if WINDOWS else "SIGTERM"


class Server:
    """A running `rampctl ... serve`: its port, trace, and log lines."""

    def __init__(self, tmp_path, serve_args=(), device="sim", wrapper=(), env=None,
                 preexec_fn=None):
        self.trace = str(tmp_path / "trace")
        argv = list(wrapper) + [RAMPCTL, "--device", device, "--trace", self.trace, "serve"]
        argv += list(serve_args) or ["--listen", "127.0.0.1:0"]
        self.process = subprocess.Popen(argv, stderr=subprocess.PIPE, text=True,
                                        env=dict(os.environ, **(env or {})),
                                        preexec_fn=preexec_fn)
        self.log = []
        self._changed = threading.Condition()
        threading.Thread(target=self._drain, daemon=True).start()
        line = self.wait_for_log(r"listening on 127\.0\.0\.1:(\d+)")
        self.port = int(re.search(r":(\d+)$", line).group(1))

    def _drain(self):
        for line in self.process.stderr:
            with self._changed:
                self.log.append(line.rstrip("\n"))
                self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def wait_for_log(self, pattern, timeout=10):
        """The first log line matching `pattern`, waiting for it to come."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for line in self.log:
                    if re.search(pattern, line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None and not self._more_may_come():
                    raise AssertionError(f"no log line matches {pattern!r}: {self.log}")
                self._changed.wait(min(left, 0.2))

    def _more_may_come(self):
        return not self.process.stderr.closed

    def trace_lines(self):
        if not os.path.exists(self.trace):  # made on the first call
            return []
        with open(self.trace) as f:
            return [line.rstrip("\n") for line in f]

    def resource(self, rm):
        r = rm.open_resource(f"TCPIP::127.0.0.1::{self.port}::SOCKET")
        r.read_termination = "\n"
        r.write_termination = "\n"
        r.timeout = 5000
        return r

    def connect(self, source=None):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=10,
                                     source_address=(source, 0) if source else None)
        return s

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(STOP_SIGNAL)
        return self.process.wait(timeout=20)


class LineClient:
    """A bare socket client: one message a line, answers read to their line feed."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""

    def send(self, text):
        self.sock.sendall(text.encode() + b"\n" if isinstance(text, str) else text)

    def answer(self):
        """One answer; an answer that is a block is read to its length, line feeds and all."""
        while True:
            end = self._answer_end()
            if end is not None:
                line, self.pending = self.pending[:end], self.pending[end + 1:]
                return line.decode("latin-1")
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the server closed the connection")
            self.pending += chunk

    def _answer_end(self):
        p = self.pending
        start = 0
        if p[:1] == b"#" and len(p) >= 2 and p[1:2].isdigit():
            digits = int(p[1:2])
            if len(p) < 2 + digits:
                return None
            start = 2 + digits + int(p[2:2 + digits] or b"0")
            if len(p) <= start:
                return None
        end = p.find(b"\n", start)
        return end if end >= 0 else None

    def query(self, text):
        self.send(text)
        return self.answer()


@pytest.fixture
def server(tmp_path):
    s = Server(tmp_path)
    yield s
    assert s.stop() == 0


@pytest.fixture
def start_server(tmp_path):
    """Starts servers with other arguments; each is stopped at the end."""
    started = []

    def start(*args, **kwargs):
        s = Server(tmp_path, *args, **kwargs)
        started.append(s)
        return s

    yield start
    for s in started:
        s.stop()
