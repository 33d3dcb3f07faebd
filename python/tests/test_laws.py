"""Distribution laws from Python: the solved quantities against the
abscissae, and every refused field named in the error."""
import math

import numpy as np
import pytest

import filum


def test_wall_cell_example():
    x, r = filum.distribute(1.0, filum.Geometric(first=1e-3, ratio=1.2))
    assert (r.cells, r.first) == (30, 1e-3)
    assert r.ratio == pytest.approx(1.1916854289267854, rel=1e-14)
    assert x[0] == 0 and x[-1] == 1 and len(x) == 31
    cells = np.diff(x)
    assert np.all(np.abs(cells[1:] / cells[:-1] / r.ratio - 1) < 1e-12)


@pytest.mark.parametrize(
    "law",
    [
        filum.Uniform(count=7),
        filum.Uniform(size=0.13),
        filum.Geometric(first=1e-4, ratio=1.1, max_size=0.02),
        filum.Geometric(first=1e-4, count=50),
        filum.Tanh(first=1e-4, last=1e-3),
        filum.Tanh(first=1e-4, last=1e-3, count=40, ratio=None),
        filum.Bump(25, 0.1),
        filum.Cosine(16),
    ],
)
def test_report_matches_the_abscissae(law):
    x, r = filum.distribute(2.0, law)
    cells = np.diff(x)
    assert x[0] == 0 and x[-1] == 2.0 and np.all(cells > 0)
    assert r.cells == len(cells)
    assert r.first == cells[0] and r.last == pytest.approx(cells[-1], rel=1e-12)
    if not isinstance(law, filum.Geometric):
        assert r.ratio == pytest.approx(max(np.max(cells[1:] / cells[:-1]), np.max(cells[:-1] / cells[1:])))
    if isinstance(law, filum.Tanh):
        assert cells[0] == pytest.approx(1e-4, rel=1e-12) and cells[-1] == pytest.approx(1e-3, rel=1e-12)


@pytest.mark.parametrize(
    "make, field",
    [
        (lambda: filum.Geometric(first=math.nan, ratio=1.2), "first"),
        (lambda: filum.Geometric(first=5.0, ratio=1.2), "first"),
        (lambda: filum.Geometric(first=0.01, ratio=0.9), "ratio"),
        (lambda: filum.Geometric(first=0.01, ratio=math.nan), "ratio"),
        (lambda: filum.Geometric(first=0.01, ratio=0), "ratio"),
        (lambda: filum.Geometric(first=0.01), "ratio"),
        (lambda: filum.Geometric(first=0.01, ratio=1.2, max_size=1e-3), "max_size"),
        (lambda: filum.Geometric(first=0.01, ratio=1.2, count=4), "law"),
        (lambda: filum.Geometric(first=1e-300, ratio=1), "law"),
        (lambda: filum.Tanh(first=0.6, last=0.5), "last"),
        (lambda: filum.Tanh(first=-1, last=0.5), "first"),
        (lambda: filum.Tanh(first=0.1, last=0.1, count=2), "count"),
        (lambda: filum.Uniform(count=0), "count"),
        (lambda: filum.Uniform(count=2**40), "count"),
        (lambda: filum.Uniform(size=-1), "size"),
        (lambda: filum.Bump(4, 0), "coefficient"),
        (lambda: filum.Cosine(0), "count"),
    ],
)
def test_refused_field_is_named(make, field):
    with pytest.raises(filum.Error, match=f"{field}: "):
        filum.distribute(1.0, make())


def test_bad_length_and_law_type():
    with pytest.raises(filum.Error, match="length: "):
        filum.distribute(0.0, filum.Cosine(3))
    with pytest.raises(TypeError, match="law"):
        filum.distribute(1.0, "tanh")


def test_curves_keep_their_definition():
    s = filum.Segment([0, 0, 0], [1, 2, 3])
    assert np.array_equal(s.b, [1, 2, 3])
    a = filum.Arc([0, 0], [1, 0], 90)
    assert a.angle == 90 and a.axis is None
    with pytest.raises(ValueError, match="axis"):
        filum.Arc([0, 0, 0], [1, 0, 0], 90)
    with pytest.raises(ValueError, match="b"):
        filum.Segment([0, 0], [1, 2, 3])


def arc_cells(points, center):
    """Arc lengths between neighbouring nodes of a circle about `center`."""
    r = np.linalg.norm(points[0] - center)
    chords = np.linalg.norm(np.diff(points, axis=0), axis=1)
    return 2 * r * np.arcsin(np.minimum(1, chords / (2 * r))), r


@pytest.mark.parametrize(
    "law",
    [filum.Geometric(first=1e-3, ratio=1.15), filum.Tanh(first=2e-3, last=1e-2, count=50),
     filum.Bump(30, 0.3), filum.Cosine(20), filum.Uniform(size=0.05)],
)
def test_segment_and_arc_nodes_follow_the_law(law):
    x, r = filum.distribute(np.hypot(3, 4), law)
    seg = filum.mesh(filum.Segment([1, 1], [4, 5]), law=law)
    assert seg.report.law.cells == r.cells == len(seg.points) - 1
    assert np.allclose(np.linalg.norm(np.diff(seg.points, axis=0), axis=1), np.diff(x), rtol=0, atol=1e-14)
    assert np.array_equal(seg.points[[0, -1]], [[1, 1], [4, 5]])
    # A quarter turn of radius 2 in 3D about a tilted axis.
    axis = np.array([1.0, 1.0, 1.0])
    center = np.array([0.5, 0.0, 0.0])
    start = center + 2 * np.array([1.0, -1.0, 0.0]) / np.sqrt(2)
    arc = filum.mesh(filum.Arc(center, start, 90, axis=axis), law=law)
    x, r = filum.distribute(np.pi, law)
    cells, radius = arc_cells(arc.points, center)
    assert radius == pytest.approx(2, rel=1e-14)
    assert np.allclose(np.linalg.norm(arc.points - center, axis=1), 2, rtol=1e-14)
    assert np.allclose((arc.points - center) @ axis, 0, atol=1e-14)
    assert np.allclose(cells, np.diff(x), rtol=1e-12, atol=1e-14)
    assert arc.report.law.cells == r.cells and not arc.closed


def test_full_turn_closes_on_its_first_node():
    m = filum.mesh(filum.Arc([0, 0], [1, 0], -360), law=filum.Cosine(12))
    assert m.closed and len(m.points) == 12 and m.edges[-1].tolist() == [11, 0]
    assert m.points[1, 1] < 0  # clockwise


def test_polyline_and_spline_under_a_law():
    square = filum.Polyline([[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]])
    m = filum.mesh(square, law=filum.Tanh(first=0.01, last=0.01, count=40))
    assert m.closed and m.report.law.cells == 40
    assert np.allclose(np.diff(np.append(m.params, 4.0)), np.diff(filum.distribute(4.0, filum.Tanh(first=0.01, last=0.01, count=40))[0]))
    wave = filum.Spline(np.c_[np.linspace(0, 6, 13), np.sin(np.linspace(0, 6, 13))], kind="c2")
    s = filum.mesh(wave, law=filum.Geometric(first=0.01, ratio=1.1))
    assert s.report.law.first == pytest.approx(0.01) and s.report.law.ratio <= 1.1


@pytest.mark.parametrize(
    "call, field",
    [
        (lambda: filum.mesh(filum.Segment([0, 0], [1, 0]), law=filum.Geometric(first=3, ratio=1.2)), "first: "),
        (lambda: filum.mesh(filum.Polyline([[0, 0], [1, 0]]), law=filum.Tanh(first=0.6, last=0.6)), "last: "),
        (lambda: filum.mesh(filum.Polyline([[0, 0], [1, 0]]), law=filum.Cosine(3), chordal_error=0.1), "law: "),
        (lambda: filum.mesh(filum.Arc([0, 0], [0, 0], 90), law=filum.Cosine(3)), "start: "),
        (lambda: filum.mesh(filum.Arc([0, 0], [1, 0], 400), law=filum.Cosine(3)), "angle: "),
        (lambda: filum.mesh(filum.Arc([0, 0, 0], [1, 0, 0], 90, axis=[0, 0, 0]), law=filum.Cosine(3)), "axis: "),
        (lambda: filum.mesh(filum.Segment([0, 0], [0, 0]), law=filum.Cosine(3)), "b: "),
    ],
)
def test_refused_curve_or_law_is_named(call, field):
    with pytest.raises(filum.Error, match=field):
        call()
