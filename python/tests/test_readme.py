"""The README's Python examples, run as they stand there, so they never go stale."""
import os
import re
import subprocess
import sys

import pytest

README = os.environ.get("RAMPGEN_README")


def section():
    if not README:
        pytest.skip("RAMPGEN_README names no README")
    with open(README, encoding="utf-8") as f:
        text = f.read()
    return re.search(r"^## Python\n(.*?)^## ", text, re.S | re.M).group(1)


def fenced(kind):
    return re.findall(rf"^```{kind}\n(.*?)^```$", section(), re.S | re.M)


def run(code, **env):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=dict(os.environ, **env), timeout=120)


def test_the_example_prints_what_the_readme_shows():
    example, _plot = fenced("python")
    (shown,) = fenced("text")
    result = run(example)
    assert result.returncode == 0, result.stderr
    # Device rows come first and depend on the machine.
    printed = result.stdout.splitlines()
    expected = shown.splitlines()
    assert printed[-len(expected):] == expected


def test_the_plot_example_draws():
    pytest.importorskip("matplotlib")
    _example, plot = fenced("python")
    result = run("import rampgen\n" + plot, MPLBACKEND="Agg")
    assert result.returncode == 0, result.stderr
