"""The Debian changelog written from NEWS.md: one entry per version, the
newest naming project()'s version, as dpkg reads it."""
import os
import shutil
import subprocess
from importlib.machinery import SourceFileLoader
from importlib.util import module_from_spec, spec_from_loader

import pytest

ROOT = os.path.join(os.path.dirname(__file__), "../..")
SCRIPT = os.path.join(ROOT, "scripts/changelog-from-news")
# The script has no .py name: loaded by its path.
_loader = SourceFileLoader("changelog_from_news", SCRIPT)
news = module_from_spec(spec_from_loader(_loader.name, _loader))
_loader.exec_module(news)
VERSION = os.environ.get("PROJECT_VERSION", "")


def test_news_gives_a_changelog_dpkg_reads_newest_first(tmp_path):
    with open(os.path.join(ROOT, "NEWS.md"), encoding="utf-8") as f:
        text = news.changelog(f.read(), VERSION, "A Maintainer <a@example.org>")
    assert all(len(line) <= 80 for line in text.splitlines() if not line.startswith(" -- "))
    if shutil.which("dpkg-parsechangelog") is None:
        pytest.skip("dpkg-parsechangelog is not installed")
    path = tmp_path / "changelog"
    path.write_text(text)
    fields = subprocess.run(
        ["dpkg-parsechangelog", "-l", str(path), "--all", "--format", "rfc822"],
        capture_output=True, text=True, check=True).stdout.splitlines()
    versions = [f.split(": ", 1)[1] for f in fields if f.startswith("Version: ")]
    assert versions[0] == VERSION
    assert len(versions) >= 3
    # Each older than the one above it.
    for newer, older in zip(versions, versions[1:]):
        subprocess.run(["dpkg", "--compare-versions", newer, "gt", older], check=True)


FIXTURE = """# News

## 1.1.0 (unreleased)

- A `ridodi.h` change with **marks**, long enough to be wrapped onto a second
  line of the entry.

## 1.0.0 (2026-01-02)

- First.

## Before 1.0.0

- Not a version: no entry.
"""


def test_items_are_plain_wrapped_and_only_numbered_sections_count():
    text = news.changelog(FIXTURE, "1.1.0", "M <m@example.org>")
    assert text.count("rampgen (") == 2
    assert "  * A ridodi.h change with marks, long enough to be wrapped onto a second\n" \
           "    line of the entry.\n" in text
    assert "Not a version" not in text
    # No commit of the fixture's versions: noon of the day given.
    assert " -- M <m@example.org>  Fri, 02 Jan 2026 12:00:00 +0000\n" in text


@pytest.mark.parametrize("news_text, message", [
    (FIXTURE.replace("## 1.1.0 (unreleased)", "## 1.2.0 (unreleased)"),
     "the newest section is 1.2.0, project() says 1.1.0"),
    ("# News\n\nNo sections.\n", "no '## X.Y.Z (date)' section"),
    ("## 1.1.0 (unreleased)\n\nProse, no list.\n", "section 1.1.0 lists no change"),
])
def test_news_out_of_step_is_refused(news_text, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        news.changelog(news_text, "1.1.0", "M <m@example.org>")
