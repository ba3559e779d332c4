"""Every rampctl example in the README's fenced sh blocks, run as shown.

Each block runs in a folder of its own, where build/rampctl and rampctl (on
PATH) are the rampctl of this build, so a line runs exactly as a reader
would type it. A block's `cat > FILE <<'END'` lines run first: they make the
files its examples read. The rule for each line whose commands name rampctl
(e.g. `printf ... | rampctl --device sim -f -`):

- it names a USB device (`--device usb:...`, `RIDODI_DEVICE=usb:...`) or
  lists one (`rampctl list VVVV:PPPP`): it needs that hardware, and is
  skipped;
- `sudo rampctl udev-rule --install IDS` runs without sudo, as root, with the
  rules folder and udevadm pointed at a temporary folder and a stand-in
  (skipped when the test is not root);
- `rampctl udev-rule IDS | sudo tee FILE`: the part before the pipe runs, and
  must print one rule line;
- any other line runs whole, with no device named in the environment: it
  must exit 0, so an example that needs a device must name the simulated
  one (`--device sim` or `RIDODI_DEVICE=sim`).

Besides, the advice the README quotes is the library's, word for word.
"""

import json
import os
import re
import subprocess
from pathlib import Path

import pytest

RAMPCTL = Path(os.environ["RAMPCTL"])
README = Path(os.environ["README"])

RAMPCTL_WORD = re.compile(r"(^|[|;&]\s*|^(?:\w+=\S*\s+)+|sudo\s+)(build/)?rampctl\b")
HEREDOC = re.compile(r"<<-?\s*'?(\w+)'?\s*$")


def sh_blocks(text):
    """The fenced sh blocks, each a list of (line number, line)."""
    blocks, block = [], None
    for number, line in enumerate(text.splitlines(), 1):
        if block is None:
            if line.strip() == "```sh":
                block = []
        elif line.strip() == "```":
            blocks.append(block)
            block = None
        else:
            block.append((number, line))
    return blocks


def commands(block):
    """The block's commands: a line, or a line with its here-document."""
    out, i = [], 0
    while i < len(block):
        number, line = block[i]
        match = HEREDOC.search(line)
        if match:
            end = next(j for j in range(i + 1, len(block)) if block[j][1] == match.group(1))
            out.append((number, "\n".join(text for _, text in block[i : end + 1])))
            i = end + 1
        else:
            out.append((number, line))
            i += 1
    return out


def examples():
    cases = []
    for index, block in enumerate(sh_blocks(README.read_text())):
        cmds = commands(block)
        setup = [c for _, c in cmds if c.startswith("cat >") and HEREDOC.search(c.splitlines()[0])]
        for number, command in cmds:
            if command.startswith("cat >") or not RAMPCTL_WORD.search(command):
                continue
            cases.append(pytest.param(index, setup, command, id=f"README.md:{number}"))
    return cases


CASES = examples()


def test_the_readme_has_rampctl_examples():
    assert len(CASES) > 0, "no fenced rampctl example found: the extraction lost them"


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "build").mkdir()
    (tmp_path / "build" / "rampctl").symlink_to(RAMPCTL)
    (tmp_path / "bin").mkdir()
    (tmp_path / "bin" / "rampctl").symlink_to(RAMPCTL)
    return tmp_path


def environment(folder, **more):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("RIDODI_", "RAMPCTL"))}
    env["PATH"] = f"{folder / 'bin'}:{env.get('PATH', '/usr/bin:/bin')}"
    # A sim:NAME example keeps its state here, not in the user's own folder.
    env["XDG_RUNTIME_DIR"] = str(folder)
    env.update(more)
    return env


def run(command, folder, env):
    return subprocess.run(
        ["bash", "-c", "set -o pipefail\n" + command],
        cwd=folder, env=env, capture_output=True, text=True, timeout=60,
    )


@pytest.mark.parametrize("block, setup, command", CASES)
def test_example_runs_as_shown(block, setup, command, folder):
    if re.search(r"(--device[ =]|RIDODI_DEVICE=)usb:", command) or re.search(
        r"rampctl list [0-9a-fA-F]{4}:", command
    ):
        pytest.skip("needs the USB device it names")
    env = environment(folder)
    for step in setup:
        assert run(step, folder, env).returncode == 0, step

    if re.search(r"^sudo (build/)?rampctl udev-rule --install ", command):
        if os.geteuid() != 0:
            pytest.skip("installing a rule needs root")
        udevadm = folder / "udevadm"
        udevadm.write_text('#!/bin/sh\necho "$*" >> "$0.calls"\n')
        udevadm.chmod(0o755)
        env.update(RAMPCTL_UDEV_RULES_DIR=str(folder / "rules"), RAMPCTL_UDEVADM=str(udevadm))
        command = command[len("sudo ") :]
        result = run(command, folder, env)
        assert result.returncode == 0, result.stderr
        assert len(list((folder / "rules").glob("70-ridodi-*.rules"))) == 1
        return

    if "| sudo tee " in command:
        command = command.split("| sudo tee ")[0]
        result = run(command, folder, env)
        assert result.returncode == 0, result.stderr
        assert re.fullmatch(r'SUBSYSTEM=="usb", .*\n', result.stdout), result.stdout
        return

    result = run(command, folder, env)
    assert result.returncode == 0, f"{command}\nexit {result.returncode}\n{result.stderr}"


def test_the_quoted_advice_is_the_librarys():
    result = subprocess.run(
        [str(RAMPCTL), "--json", "udev-rule", "1234:abcd"], capture_output=True, text=True
    )
    assert result.returncode == 0, result.stderr
    advice = json.loads(result.stdout)["advice"]
    assert "```text\n" + advice + "\n```" in README.read_text()
