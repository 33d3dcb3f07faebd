"""The curve front end from Python: filum.Polyline, filum.Spline, filum.mesh.

Every promise is measured independently of the library: brute-force
distances with NumPy, SciPy's cubic splines for the C2 kind.
"""
import math

import numpy as np
import pytest
from scipy.interpolate import CubicSpline

import filum


def coast(seed, n=300):
    """A rough closed coast with spikes and narrow inlets."""
    rng = np.random.default_rng(seed)
    a = 2 * np.pi * np.arange(n) / n
    r = 10 + 0.4 * rng.uniform(-1, 1, n)
    r[::29] += 3
    r[7::41] -= 4
    pts = np.c_[r * np.cos(a), r * np.sin(a)]
    return pts


def knot(n=70, seed=3):
    """A trefoil knot sampled at irregular parameters, and its true curve."""
    rng = np.random.default_rng(seed)
    t = np.sort(rng.uniform(0, 2 * np.pi, n))

    def curve(s):
        return np.c_[np.sin(s) + 2 * np.sin(2 * s), np.cos(s) - 2 * np.cos(2 * s), -np.sin(3 * s)]

    return curve(t), curve


def point_to_segments(p, a, b):
    """Distance of each point of p (k, dim) to the nearest of the segments a-b."""
    ab = b - a
    ap = p[:, None, :] - a[None, :, :]
    t = np.clip(np.einsum("kij,ij->ki", ap, ab) / np.maximum(np.einsum("ij,ij->i", ab, ab), 1e-300), 0, 1)
    c = a[None, :, :] + t[..., None] * ab[None, :, :]
    return np.linalg.norm(p[:, None, :] - c, axis=2).min(axis=1)


def chord_params(pts, closed):
    ring = np.vstack([pts, pts[:1]]) if closed else pts
    return np.r_[0, np.cumsum(np.linalg.norm(np.diff(ring, axis=0), axis=1))], ring


def scipy_c2(pts, closed):
    t, ring = chord_params(pts, closed)
    return CubicSpline(t, ring, bc_type="periodic" if closed else "natural")


def edges_as_segments(m):
    return m.points[m.edges[:, 0]], m.points[m.edges[:, 1]]


@pytest.mark.parametrize("closed", [False, True])
def test_polyline_nodes_lie_on_it_and_its_points_within_the_chordal_error(closed):
    pts = coast(1)
    if closed:
        pts = np.vstack([pts, pts[:1]])  # the seam given twice: read once
    m = filum.mesh(filum.Polyline(pts, closed=None if closed else False), 2.0, chordal_error=0.05)
    assert m.closed == closed
    ring = np.vstack([pts, pts[:1]]) if not closed else pts
    a, b = (ring[:-1], ring[1:]) if closed else (pts[:-1], pts[1:])
    assert point_to_segments(m.points, a, b).max() <= 1e-12 * 20
    ea, eb = edges_as_segments(m)
    assert point_to_segments(pts, ea, eb).max() <= 0.05
    # One node per position: no node repeats the seam.
    assert len(np.unique(m.points, axis=0)) == len(m.points)
    assert m.edges.dtype == np.uint32 and m.edges.shape == (m.report.elements, 2)
    assert m.report.max_deviation <= 0.05


@pytest.mark.parametrize("closed", [False, True])
def test_c2_spline_is_scipys_interpolating_cubic_and_keeps_its_tolerance(closed):
    pts, _ = knot()
    spline = scipy_c2(pts, closed)
    m = filum.mesh(filum.Spline(pts, closed=closed, kind="c2"), 0.3, chordal_error=2e-3)
    assert np.abs(spline(m.params) - m.points).max() <= 1e-9
    # The spline between the nodes of each edge stays within the tolerance.
    params = np.r_[m.params, spline.x[-1]] if closed else m.params
    worst = 0.0
    for e in range(m.report.elements):
        s = np.linspace(params[e], params[e + 1], 64)
        a, b = m.points[m.edges[e, 0]], m.points[m.edges[e, 1]]
        worst = max(worst, point_to_segments(spline(s), a[None], b[None]).max())
    assert worst <= 2e-3
    if closed:  # the seam is smooth: SciPy's periodic spline has no kink there
        assert m.edges[-1, 1] == 0


def test_c2_spline_follows_an_irregularly_sampled_knot_closer_than_c1():
    from scipy.optimize import minimize_scalar

    pts, curve = knot()
    s = np.linspace(0, 2 * np.pi, 4001)
    dense = curve(s)

    def distance_to_curve(p):
        # The nearest of dense samples, then the true nearest parameter.
        k = np.argmin(np.linalg.norm(dense - p, axis=1))
        r = minimize_scalar(lambda t: np.linalg.norm(curve(np.array([t]))[0] - p),
                            bounds=(s[k] - 0.01, s[k] + 0.01), method="bounded",
                            options={"xatol": 1e-12})
        return r.fun

    def off_curve(kind):
        m = filum.mesh(filum.Spline(pts, closed=True, kind=kind), 0.2)
        return max(distance_to_curve(p) for p in m.points)

    c1, c2 = off_curve("c1"), off_curve("c2")
    assert c2 < c1 / 20, (c1, c2)


def test_a_scalar_a_vector_and_a_function_give_the_same_mesh():
    pts = coast(2)
    n = len(pts)
    meshes = [filum.mesh(filum.Polyline(pts, closed=True), size) for size in
              (0.7, np.full(n, 0.7), lambda p: np.full(len(p), 0.7))]
    for m in meshes[1:]:
        np.testing.assert_array_equal(m.points, meshes[0].points)
        np.testing.assert_array_equal(m.edges, meshes[0].edges)


def test_angles_are_degrees_and_features_are_kept():
    square = np.array([[0, 0], [1, 0], [1, 1], [0, 1]], float)
    m = filum.mesh(filum.Polyline(square, closed=True), 0.3, feature_angle=45)
    for corner in square:
        assert np.min(np.linalg.norm(m.points - corner, axis=1)) == 0
    circle = np.c_[np.cos(np.linspace(0, 2 * np.pi, 400)), np.sin(np.linspace(0, 2 * np.pi, 400))]
    m = filum.mesh(filum.Spline(circle[:-1], closed=True), angular_error=10)
    assert m.report.max_turning <= 10
    assert m.report.elements >= 36


def test_report_counts_crossings_by_brute_force():
    # A narrow winding inlet meshed coarsely crosses itself.
    x = np.linspace(0, 12, 120)
    wall = np.c_[x, np.sin(x)]
    pts = np.vstack([wall, (wall + [0, 0.15])[::-1], [[-3, 0.15], [-3, -3], [15, -3], [15, 0]]])
    m = filum.mesh(filum.Polyline(pts, closed=True), 2.5)
    a, b = edges_as_segments(m)

    def orient(p, q, r):
        return np.sign((q[..., 0] - p[..., 0]) * (r[..., 1] - p[..., 1]) - (q[..., 1] - p[..., 1]) * (r[..., 0] - p[..., 0]))

    e = len(a)
    crossings = 0
    for i in range(e):
        j = np.arange(i + 2, e)
        j = j[~((i == 0) & (j == e - 1))]
        d1, d2 = orient(a[i], b[i], a[j]), orient(a[i], b[i], b[j])
        d3, d4 = orient(a[j], b[j], a[i]), orient(a[j], b[j], b[i])
        crossings += int(np.sum((d1 * d2 < 0) & (d3 * d4 < 0)))
    assert m.report.self_intersections == crossings
    assert crossings > 0
    lengths = np.linalg.norm(b - a, axis=1)
    ratios = np.r_[lengths[1:] / lengths[:-1], lengths[0] / lengths[-1]]
    assert m.report.neighbour_ratio == pytest.approx(max(ratios.max(), (1 / ratios).max()), rel=1e-12)
    pts3 = np.c_[pts, np.zeros(len(pts))]
    assert filum.mesh(filum.Polyline(pts3, closed=True), 3.0).report.self_intersections is None


def test_a_ring_is_detected_and_meshed_with_one_seam_node():
    t = np.linspace(0, 2 * np.pi, 50)
    ring = np.c_[np.cos(t), np.sin(t)]
    ring[-1] = ring[0]
    assert filum.Polyline(ring).closed
    assert not filum.Polyline(ring[:-1]).closed
    m = filum.mesh(filum.Polyline(ring), 0.2)
    assert m.closed and m.edges[-1, 1] == 0 and len(m.points) == m.report.elements


NAN = float("nan")
SQUARE = np.array([[0, 0], [1, 0], [1, 1], [0.5, 1.5], [0, 1]], float)


@pytest.mark.parametrize("points, closed, kwargs, argument", [
    (np.array([[0, 0], [NAN, 1], [1, 1]]), False, {"size": 0.1}, "curve"),
    (np.array([[0.0, 0.0]]), False, {"size": 0.1}, "curve"),
    (np.array([[0, 0], [1, 0], [0, 0], [1, 0]], float), True, {"size": 0.1}, "curve"),
    (SQUARE, False, {"size": -1}, "size"),
    (SQUARE, False, {"size": np.array([0.1, 0.1, 0, 0.1, 0.1])}, "size"),
    (SQUARE, False, {"size": lambda p: np.full(len(p), NAN)}, "size"),
    (SQUARE, False, {"size": lambda p: -np.ones(len(p))}, "size"),
    (SQUARE, False, {"size": lambda p: np.ones(3)}, "size"),
    (SQUARE, False, {"size": 0.1, "chordal_error": -1}, "chordal_error"),
    (SQUARE, False, {"size": 0.1, "angular_error": -1}, "angular_error"),
    (SQUARE, False, {"size": 0.1, "relative_sag": NAN}, "relative_sag"),
    (SQUARE, False, {"size": 0.1, "min_size": -1}, "min_size"),
    (SQUARE, False, {"size": 0.1, "feature_angle": 200}, "feature_angle"),
    (SQUARE, False, {"size": 0.1, "keep": [9]}, "keep"),
    (SQUARE, False, {"size": 0.1, "nefs_min": 5, "nefs_max": 4}, "nefs_min"),
    (SQUARE, False, {"metrics": np.ones((5, 3))}, "metrics"),
])
def test_rejections_name_the_argument(points, closed, kwargs, argument):
    with pytest.raises(filum.Error, match=argument) as info:
        filum.mesh(filum.Polyline(points, closed=closed), **kwargs)
    assert info.value.status < 0


def test_an_exception_of_the_size_function_propagates_unchanged():
    class Boom(Exception):
        pass

    def size(p):
        raise Boom("from the size function")

    with pytest.raises(Boom, match="from the size function"):
        filum.mesh(filum.Polyline(SQUARE), size)


def test_curve_constructors_check_their_arguments():
    with pytest.raises(ValueError, match="points"):
        filum.Polyline(np.zeros((5, 4)))
    with pytest.raises(ValueError, match="ends"):
        filum.Spline(SQUARE, ends="loose")
    with pytest.raises(ValueError, match="kind"):
        filum.Spline(SQUARE, kind="c3")
    assert filum.Spline(SQUARE, kind="c2").kind == "c2"
