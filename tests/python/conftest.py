"""What the tests of the qvesimunits package share: the program and the data it is held to."""

import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def program():
    """Runs the qvesimunits program built beside the package, giving its standard output."""
    path = os.environ.get("QVESIMUNITS_PROGRAM")
    if not path:
        pytest.skip("QVESIMUNITS_PROGRAM names no program")

    def run(*args, stdin=None):
        done = subprocess.run([path, *args], input=stdin, capture_output=True, check=False)
        assert done.returncode == 0, done.stderr.decode()
        return done.stdout.decode()

    return run


@pytest.fixture(scope="session")
def compound_expressions():
    """The compound expressions the C++ tests hold against GNU units: (from, to) pairs."""
    pairs = []
    for line in (SOURCE / "tests" / "data" / "compound-expressions.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            ours, _, ours_to, _ = (part.strip() for part in line.split("|"))
            pairs.append((ours, ours_to))
    return pairs


@pytest.fixture(scope="session")
def datasheet():
    return SOURCE / "examples" / "datasheet-us.csv"
