"""What needs no device: the ramp record, the waveform, and the package's
own description of itself (stubs, docstrings)."""
import ast
import inspect
import os
import pydoc
import re

import pytest

import rampgen


def test_ramp_record_is_the_little_endian_record():
    assert rampgen.ramp_record() == bytes.fromhex("00 00 87 13 88 13 64 00 1E")
    assert rampgen.ramp_record(0x1234, 0xABCD, 0x0102, 0x0304, 0xFF) == bytes.fromhex(
        "34 12 CD AB 02 01 04 03 FF")
    with pytest.raises(ValueError, match="^'256' is out of range for ramp-down; use 0 to 255.$"):
        rampgen.ramp_record(down=256)


def test_waveform_times_and_corners():
    w = rampgen.waveform(0, 2000, 100, 50, 20, tick_hz=2500)
    assert (w.divisor, w.rate_hz, w.period_ticks) == (1600, 2500.0, 170)
    assert (w.ramp_up, w.hold, w.ramp_down, w.period) == pytest.approx((0.04, 0.02, 0.008, 0.068))
    assert w.corners == [(0.0, 0), (0.04, 2000), (0.06, 2000), (0.068, 0)]


def test_the_rate_is_the_one_the_divisor_gives():
    w = rampgen.waveform(tick_hz=3000)
    assert w.divisor == 1333 and w.rate_hz == pytest.approx(4_000_000 / 1333)


def test_an_edge_over_the_ceiling_gains_a_corner():
    w = rampgen.waveform(bias=60000, amplitude=10000, up=10, hold=0, down=10)
    assert [v for _, v in w.corners] == [60000, 65535, 65535, 65535, 60000]


def test_samples_are_one_per_tick_across_one_period():
    w = rampgen.waveform(0, 100, 4, 2, 2, tick_hz=1000)
    assert w.samples() == [(0.0, 0), (0.001, 25), (0.002, 50), (0.003, 75), (0.004, 100),
                           (0.005, 100), (0.006, 100), (0.007, 50), (0.008, 0)]
    assert rampgen.waveform(7, 100, 0, 0, 0).samples() == [(0.0, 7)]
    assert len(rampgen.waveform(0, 1, 65535, 65535, 255).samples()) == 65535 * 2 + 255 + 1


def test_waveform_refuses_what_tick_and_ramp_refuse():
    with pytest.raises(ValueError, match="^'10' is out of range for tick; use 62 to 4000000.$"):
        rampgen.waveform(tick_hz=10)
    with pytest.raises(ValueError, match="^'-1' is out of range for bias"):
        rampgen.waveform(bias=-1)


def stub_tree():
    path = os.path.join(os.path.dirname(rampgen.__file__), "__init__.pyi")
    with open(path, encoding="utf-8") as f:
        return ast.parse(f.read())


def test_the_stub_names_what_the_module_has():
    tree = stub_tree()
    top = {n.name for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    top |= {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}
    assert top == set(rampgen.__all__) | {"__version__"}
    for cls in (n for n in tree.body if isinstance(n, ast.ClassDef) and n.name != "DeviceError"):
        stubbed = {n.name for n in cls.body
                   if isinstance(n, ast.FunctionDef) and not n.name.startswith("_")}
        real = {name for name in vars(getattr(rampgen, cls.name)) if not name.startswith("_")}
        assert stubbed == real, cls.name


def runtime_defaults(function):
    """The defaults the compiled module gives: its signature, or for a
    pybind11 function the first line of its docstring."""
    try:
        parameters = inspect.signature(function).parameters.values()
        return {p.name: p.default for p in parameters if p.default is not p.empty}
    except ValueError:
        first = function.__doc__.splitlines()[0]
        pairs = re.findall(r"(\w+): [\w.\[\], ]+? = (b?'[^']*'|[\w.-]+)", first)
        return {name: ast.literal_eval(value) for name, value in pairs}


def stub_defaults(node):
    args = node.args
    positional = args.posonlyargs + args.args
    named = zip(positional[len(positional) - len(args.defaults):], args.defaults)
    keywords = ((a, d) for a, d in zip(args.kwonlyargs, args.kw_defaults) if d is not None)
    return {a.arg: ast.literal_eval(d) for a, d in (*named, *keywords)}


def test_the_stub_gives_the_defaults_the_module_has():
    """The stub is written out by hand; the module's defaults come from the
    protocol's constants (the window's ramp, its tick, its read length)."""
    tree = stub_tree()
    functions = [(rampgen, n) for n in tree.body if isinstance(n, ast.FunctionDef)]
    for cls in (n for n in tree.body if isinstance(n, ast.ClassDef)):
        functions += [(getattr(rampgen, cls.name), n) for n in cls.body
                      if isinstance(n, ast.FunctionDef)]
    for owner, node in functions:
        stubbed = stub_defaults(node)
        if stubbed:
            assert stubbed == runtime_defaults(getattr(owner, node.name)), node.name


def test_every_public_name_has_a_docstring():
    for name in rampgen.__all__:
        thing = getattr(rampgen, name)
        if isinstance(thing, int):
            continue
        assert inspect.getdoc(thing), name
        for member, value in vars(thing).items() if inspect.isclass(thing) else ():
            if not member.startswith("_"):
                assert inspect.getdoc(value), f"{name}.{member}"


def test_help_reads_as_the_package():
    text = pydoc.render_doc(rampgen.Device, renderer=pydoc.plaintext)
    assert "class Device in module rampgen" in text and "_rampgen" not in text
    assert "ramp(self: rampgen.Device, *, dac: int = 0, bias: int = 0, amplitude: int = 4999" in text
    assert "Reads up to `length` bytes" in text
