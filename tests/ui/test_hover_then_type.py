"""The real rampgen on a virtual X server with no window manager, driven by
X pointer and key events as a person would: rest the pointer on a ramp
field until the preview popup shows, then at once click another control,
type into it and use it. The trace must show what was typed, sent where it
was typed, and nothing else; the popup must take no input as X sees it."""
import ctypes
import os
import re
import shutil
import subprocess
import tempfile
import time

import pytest

RAMPGEN = os.environ.get("RAMPGEN", os.path.join(os.path.dirname(__file__), "../../build/rampgen"))
POPUP = "Ramp preview popup"

# Controls as the window lays them out: (left, top, width, height) in the
# window, the ramp panel's fields within the panel at (7, 232).
PANEL = (7, 232)
RAMP_FIELDS = {
    "DACNumEdit": (56, 16, 121, 21),
    "BiasEdit": (56, 48, 121, 21),
    "AmplitudeEdit": (224, 48, 121, 21),
    "RampDurationEdit": (56, 80, 121, 21),
    "HoldDurationEdit": (224, 80, 121, 21),
    "OuttroDurationEdit": (368, 80, 57, 21),
}
HZ_EDIT = (669, 48, 57, 21)
INIT_TICK = (669, 72, 89, 25)
READ_LEN = (8 + 376, 8 + 32, 25, 21)  # in the read panel at (8, 8)
READ_BUTTON = (8 + 8, 8 + 24, 131, 33)
WRITE_DATA = (8 + 8, 120 + 76, 590, 21)  # in the write panel at (8, 120)
WRITE_BUTTON = (8 + 8, 120 + 32, 131, 25)

# Hovered field, the control typed into, the text, the button that sends it,
# and the trace line it must give.
CASES = [
    ("OuttroDurationEdit", HZ_EDIT, "5000", INIT_TICK,
     r"GenericVendorWrite request=C6 value=8000 index=0320 size=0 status=0 data=null"),
    ("DACNumEdit", READ_LEN, "4", READ_BUTTON,
     r"GenericVendorRead request=C6 value=0000 index=0000 capacity=4 received=\d+ status=0 .*"),
    ("BiasEdit", WRITE_DATA, "01 02 03", WRITE_BUTTON,
     r"GenericVendorWrite request=C6 value=0000 index=0000 size=3 status=\d+ data=01 02 03"),
    ("AmplitudeEdit", HZ_EDIT, "1000", INIT_TICK,
     r"GenericVendorWrite request=C6 value=8000 index=0FA0 size=0 status=0 data=null"),
    ("RampDurationEdit", READ_LEN, "1A", READ_BUTTON,
     r"GenericVendorRead request=C6 value=0000 index=0000 capacity=26 received=\d+ status=0 .*"),
    ("HoldDurationEdit", WRITE_DATA, "FF", WRITE_BUTTON,
     r"GenericVendorWrite request=C6 value=0000 index=0000 size=1 status=\d+ data=FF"),
]

SCREENS = [(1280, 800), (1366, 768), (1920, 1080)]


def poll(condition, what, timeout=15.0):
    """The condition's first true value, polled: a loaded machine may be slow."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.03)


class Display:
    """A fresh Xvfb of the given size, with no window manager."""

    def __init__(self, width, height):
        read, write = os.pipe()
        # -noreset: each xwininfo and xdotool leaving must not restart the
        # server under a program that is just connecting.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            self.name = ":" + number.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)

    def run(self, *argv):
        return subprocess.run(argv, env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def window(self, name):
        """(id, x, y, width, height) of the mapped window named `name`, else None."""
        try:
            info = self.run("xwininfo", "-name", name)
        except subprocess.CalledProcessError:
            return None
        if "Map State: IsViewable" not in info:
            return None
        field = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (int(re.search(r"Window id: (0x[0-9a-f]+)", info).group(1), 16),
                field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def input_rectangles(self, window):
        """How many rectangles X has in the window's input shape."""
        xlib = ctypes.CDLL("libX11.so.6")
        xext = ctypes.CDLL("libXext.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xext.XShapeGetRectangles.restype = ctypes.c_void_p
        xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                             ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
        display = xlib.XOpenDisplay(self.name.encode())
        assert display, "cannot open " + self.name
        count, ordering = ctypes.c_int(), ctypes.c_int()
        shape_input = 2
        rectangles = xext.XShapeGetRectangles(display, window, shape_input,
                                              ctypes.byref(count), ctypes.byref(ordering))
        if rectangles:
            xlib.XFree(rectangles)
        xlib.XCloseDisplay(display)
        return count.value

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


@pytest.fixture(params=SCREENS, ids=lambda s: f"{s[0]}x{s[1]}")
def display(request):
    for tool in ("Xvfb", "xdotool", "xwininfo"):
        if shutil.which(tool) is None:
            pytest.fail(f"{tool} is missing: scripts/install-deps installs it")
    display = Display(*request.param)
    display.size = request.param
    yield display
    display.close()


@pytest.fixture
def start(display):
    """Starts rampgen with its own settings folder and trace; ends it after the test."""
    folder = tempfile.mkdtemp()
    started = []

    def run(*arguments, settings=None):
        if settings is not None:
            os.makedirs(os.path.join(folder, "rampgen"), exist_ok=True)
            with open(os.path.join(folder, "rampgen", "rampgen.ini"), "w") as ini:
                ini.write(settings)
        trace = os.path.join(folder, "trace")
        env = dict(display.env, RIDODI_TRACE=trace, XDG_CONFIG_HOME=folder,
                   QT_QPA_PLATFORM="xcb")
        log = open(os.path.join(folder, f"stderr-{len(started)}"), "w+")
        process = subprocess.Popen([RAMPGEN, "--device", "sim", *arguments], env=env,
                                   stderr=log)
        process.log = log
        started.append(process)
        return process, trace

    yield run
    for process in started:
        process.terminate()
        process.wait(timeout=10)
        process.log.close()
    shutil.rmtree(folder, ignore_errors=True)


def still_running(display, process):
    """Fails with the program's own last words if it has ended."""
    if process.poll() is not None:
        process.log.seek(0)
        raise AssertionError(f"rampgen ended with status {process.returncode} on "
                             f"{display.name}:\n{process.log.read()}")


def mapped(display, process, name):
    def window_or_exit():
        still_running(display, process)
        return display.window(name)

    return poll(window_or_exit, f"the window {name!r}")


def centre(form, rect, offset=(0, 0)):
    left, top, width, height = rect
    return (form[1] + offset[0] + left + width // 2, form[2] + offset[1] + top + height // 2)


def trace_lines(trace):
    try:
        with open(trace) as lines:
            return [line.rstrip("\n") for line in lines]
    except FileNotFoundError:
        return []


def test_a_click_and_keys_right_after_the_popup_shows_go_where_they_were_aimed(display, start):
    process, trace = start()
    screen = display.size
    form = mapped(display, process, "Form1")
    poll(lambda: len(trace_lines(trace)) >= 1, "the start-up call")
    expected = list(trace_lines(trace))
    for field, target, text, button, line in CASES:
        x, y = centre(form, RAMP_FIELDS[field], PANEL)
        display.run("xdotool", "mousemove", str(x), str(y))
        popup = poll(lambda: display.window(POPUP), f"the popup over {field}")
        assert display.input_rectangles(popup[0]) == 0, "the popup takes the pointer"
        popup_rect = (popup[1], popup[2], popup[3], popup[4])
        form_rect = (form[1], form[2], form[3], form[4])
        assert not overlaps(popup_rect, form_rect), f"the popup covers the window at {screen}"
        tx, ty = centre(form, target)
        bx, by = centre(form, button)
        display.run("xdotool", "mousemove", str(tx), str(ty), "click", "1",
                    "key", "ctrl+a", "type", "--delay", "20", text)
        display.run("xdotool", "mousemove", str(bx), str(by), "click", "1")
        expected.append(line)
        poll(lambda: still_running(display, process) or len(trace_lines(trace)) >= len(expected),
             f"{text} sent after {field}")
    # Let a stray late call show itself before the last look.
    time.sleep(0.3)
    sent = trace_lines(trace)
    assert len(sent) == len(expected), "\n".join(sent)
    for got, want in zip(sent, expected):
        assert re.fullmatch(want, got), f"{got!r} is not {want!r}"
    assert process.poll() is None


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


# Where the --preview window first opens, and where a remembered geometry
# brings it back: without a window manager a corner comes back where it was
# left, and a size no screen has is cut to the screen.
@pytest.mark.parametrize("stored, expected", [
    (None, None),
    ("@Rect(12 12 500 300)", (12, 12, 500, 300)),
    ("@Rect(0 0 99999 99999)", "screen"),
], ids=["first", "as-left", "oversized"])
def test_the_preview_window_opens_clear_of_the_window_or_where_it_was_left(display, start,
                                                                           stored, expected):
    settings = None if stored is None else f"[preview]\ngeometry={stored}\n"
    process, _ = start("--preview", settings=settings)
    form = mapped(display, process, "Form1")
    window = mapped(display, process, "Ramp preview")
    shown = tuple(window[1:])
    if expected is None:
        assert not overlaps(shown, tuple(form[1:])), f"{shown} covers the window {form[1:]}"
        assert shown[2] >= 240 and shown[3] >= 120
    elif expected == "screen":
        assert shown == (0, 0, *display.size)
    else:
        assert shown == expected
