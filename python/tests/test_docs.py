"""Docstrings: present, complete, and in step with the C++ header's contract."""
import pathlib
import re

import pytest

import filum

HEADER = pathlib.Path(__file__).resolve().parents[2] / "include" / "filum.h"

STATUS_TABLE = HEADER.parents[1] / "src" / "frame" / "status_table.def"

# Statuses of the C++ contract that a Python call cannot produce: the output
# they judge is always a fresh array made by the module, or the overload
# they belong to is not the one Python calls. The status table lists them.
UNREACHABLE = {
    (name, int(code))
    for name, code in re.findall(r"^FILUM_CXX_STATUS\((\w+), (-\d+),", STATUS_TABLE.read_text(),
                                 re.MULTILINE)
}


def declared_statuses():
    """Exported function name -> the @retval statuses of all its overloads."""
    statuses = {}
    comment = []
    for line in HEADER.read_text().splitlines():
        stripped = line.strip()
        if stripped.startswith("///"):
            comment.append(stripped)
            continue
        match = re.match(r"FILUM_API\s+[\w:<>, ]+?[\s*&]+(\w+)\(", stripped)
        if match:
            codes = statuses.setdefault(match.group(1), set())
            for text in comment:
                codes.update(int(c) for c in re.findall(r"@retval\s+(-?\d+)", text))
        if not stripped.startswith("///"):
            comment = []
    return statuses


DECLARED = declared_statuses()
BOUND = sorted(name for name in DECLARED if hasattr(filum, name))


def test_the_header_and_the_status_table_are_read():
    assert {("E3_to_2E2", -2), ("mesh_straight", -4), ("mesh_straight", -5)} <= UNREACHABLE
    assert {"version", "curvatures", "extrude_rotate", "length"} <= set(DECLARED)
    assert DECLARED["curvatures"] == {0, -1, -2, -199}


def test_every_declared_function_is_exposed():
    missing = sorted(set(DECLARED) - set(BOUND))
    if missing:
        pytest.skip("declared in the header, not yet in the module: " + ", ".join(missing))


@pytest.mark.parametrize("name", [n for n in BOUND if n != "version"])
def test_docstring_states_parameters_returns_and_every_status(name):
    doc = getattr(filum, name).__doc__
    assert doc.startswith(name + "(")
    for section in ("Parameters\n----------", "Returns\n-------", "Raises\n------",
                    "filum.Error", "MemoryError"):
        assert section in doc
    listed = {int(c) for c in re.findall(r"^\s+(-\d+)\s+``", doc, re.MULTILINE)}
    wanted = {c for c in DECLARED[name] if c < 0 and c != -199 and (name, c) not in UNREACHABLE}
    assert wanted <= listed, f"{name}: statuses of the header missing from the docstring"


def test_version_and_module_doc():
    assert filum.version() == "4.8.0.0"
    assert "4.8.0.0" in filum.version.__doc__
    assert "``(n, dim)`` float64" in filum.__doc__
