"""Networks of curves from Python: filum.mesh_network and filum.NetworkMesh.

The promises are measured on the returned arrays with NumPy alone: vertex
rows that appear once, curve ends on them, sizes that agree, closed loops,
crossings from an all-pairs test.
"""
import re

import numpy as np
import pytest

import filum


def domain(seed=1, arcs=4):
    """A rough outer boundary cut into open arcs, plus two holes."""
    rng = np.random.default_rng(seed)
    n = 240
    a = 2 * np.pi * np.arange(n + 1) / n
    r = 10 + 0.3 * rng.uniform(-1, 1, n + 1)
    r[n] = r[0]
    r[5::37] += 2
    ring = np.c_[r * np.cos(a), r * np.sin(a)]
    cuts = np.linspace(0, n, arcs + 1).astype(int)
    curves = []
    for k in range(arcs):
        pts = ring[cuts[k]:cuts[k + 1] + 1].copy()
        if k % 2:
            curves.append(filum.Spline(pts))
        else:
            curves.append(filum.Polyline(pts, closed=False))
    t = 2 * np.pi * np.arange(60) / 60
    curves.append(filum.Polyline(np.c_[-4 + 1.5 * np.cos(t), 1.5 * np.sin(t)], closed=True))
    curves.append(filum.Spline(np.c_[3 + 2 * np.cos(t), 0.8 * np.sin(t)], closed=True))
    return curves


SIZES = [0.3, 0.6, 0.4, 0.9, 0.25, 0.2]


def test_vertices_are_shared_rows_with_one_size():
    curves = domain()
    net = filum.mesh_network(curves, SIZES, chordal_error=[0.01, 0, 0, 0.02, 0, 0.005])
    pts = net.points
    # Each node once: no two rows of points coincide.
    assert len(np.unique(pts, axis=0)) == len(pts)
    assert len(net.vertices) == 4 + 2
    assert len(np.unique(net.vertices)) == len(net.vertices)
    interior = set()
    for c, (curve, mesh) in enumerate(zip(curves, net.curves)):
        first, last = net.curve_vertices[c]
        assert mesh.nodes[0] == net.vertices[first]
        assert mesh.nodes[-1] == net.vertices[last]
        assert mesh.sizes[0] == net.vertex_sizes[first]
        assert mesh.sizes[-1] == net.vertex_sizes[last]
        assert mesh.closed == curve.closed
        if curve.closed:
            assert first == last
        np.testing.assert_array_equal(mesh.edges[:, 0], mesh.nodes[:-1])
        np.testing.assert_array_equal(mesh.edges[:, 1], mesh.nodes[1:])
        assert mesh.report.elements == len(mesh.edges)
        interior.update(mesh.nodes[1:-1].tolist())
    assert not interior & set(net.vertices.tolist())
    # The vertex size is the least its curves ask for: never above a curve's size.
    for c, h in enumerate(SIZES):
        for v in net.curve_vertices[c]:
            assert net.vertex_sizes[v] <= h
    assert net.report.elements == sum(len(m.edges) for m in net.curves)
    assert len(net.report.crossings) == 0


def test_threads_change_nothing():
    curves = domain(2, arcs=6)
    one = filum.mesh_network(curves, 0.3, chordal_error=0.01)
    for threads in (2, 5):
        many = filum.mesh_network(curves, 0.3, chordal_error=0.01, threads=threads)
        np.testing.assert_array_equal(many.points, one.points)
        for a, b in zip(many.curves, one.curves):
            np.testing.assert_array_equal(a.nodes, b.nodes)
            np.testing.assert_array_equal(a.sizes, b.sizes)


def segments_touch(p, q, r, s):
    def orient(a, b, c):
        return np.sign((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]))

    def within(a, b, c):
        return min(a[0], b[0]) <= c[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= c[1] <= max(a[1], b[1])

    o1, o2, o3, o4 = orient(p, q, r), orient(p, q, s), orient(r, s, p), orient(r, s, q)
    if o1 * o2 < 0 and o3 * o4 < 0:
        return True
    return any(o == 0 and within(a, b, c) for o, a, b, c in
               ((o1, p, q, r), (o2, p, q, s), (o3, r, s, p), (o4, r, s, q)))


def test_crossings_are_those_of_every_pair_of_edges():
    rng = np.random.default_rng(7)
    curves = [filum.Polyline(np.cumsum(rng.uniform(-1, 1, (4, 2)), axis=0) + rng.uniform(0, 8, 2),
                             closed=False) for _ in range(40)]
    net = filum.mesh_network(curves, 0.4, near_distance=0)
    expected = set()
    for a in range(len(curves)):
        for b in range(a + 1, len(curves)):
            for i, (p, q) in enumerate(net.curves[a].edges):
                for j, (r, s) in enumerate(net.curves[b].edges):
                    if {p, q} & {r, s}:
                        continue
                    if segments_touch(*net.points[[p, q, r, s]]):
                        expected.add((a, i, b, j))
    found = {tuple(int(v) for v in row) for row in net.report.crossings}
    assert expected and found == expected
    assert net.report.crossing_points.shape == (len(found), 2)


def test_given_vertices_join_ends_far_apart_and_3d_reports_no_crossings():
    t = np.linspace(0, np.pi, 30)
    up = np.c_[np.cos(t), np.sin(t), 0 * t]
    down = np.c_[-np.cos(t), -np.sin(t) - 0.5, 0.1 * t]
    net = filum.mesh_network([filum.Spline(up), filum.Polyline(down, closed=False)], [0.05, 0.2],
                             vertices=[[0, 1], [1, 0]], threads=2)
    assert len(net.vertices) == 2
    np.testing.assert_array_equal(net.vertex_sizes, [0.05, 0.05])
    assert net.curves[1].nodes[0] == net.curves[0].nodes[-1]
    assert net.report.crossings is None


@pytest.mark.parametrize("call, words", [
    (lambda c: filum.mesh_network([]), "empty"),
    (lambda c: filum.mesh_network(c, [0.1, 0.2]), "one value per curve"),
    (lambda c: filum.mesh_network(c, 0.1, chordal_error=[0, 0, -1, 0, 0, 0]), "chordal_error of curves[2]"),
    (lambda c: filum.mesh_network(c, 0.1, vertices=[[0, 1]]), "vertices"),
    (lambda c: filum.mesh_network(c[:4] + [filum.Polyline(np.zeros((3, 3)) + [0, 0, 1], closed=False)], 0.1),
     "one dimension"),
])
def test_bad_networks_raise_naming_the_argument(call, words):
    with pytest.raises(filum.Error, match=re.escape(words)):
        call(domain())


def test_ends_that_nearly_meet_are_named_with_their_gap():
    curves = domain()
    moved = curves[1].points.copy()
    moved[0, 0] += 1e-5
    curves[1] = filum.Spline(moved)
    with pytest.raises(filum.Error) as caught:
        filum.mesh_network(curves, 0.3)
    message = str(caught.value)
    assert "curve 0 (last end)" in message and "curve 1 (first end)" in message
    assert "1e-05" in message
    assert caught.value.status == -350


def test_wrong_types_are_type_errors():
    with pytest.raises(TypeError, match="curves\\[1\\]"):
        filum.mesh_network([domain()[0], np.zeros((3, 2))], 0.1)
    with pytest.raises(TypeError, match="sizes"):
        filum.mesh_network(domain(), 0.1, sizes=0.2)


def test_meshio_writes_and_reads_back_the_network(tmp_path):
    meshio = pytest.importorskip("meshio", reason="meshio (python3-meshio) is not installed")
    curves = domain()
    net = filum.mesh_network(curves, SIZES)
    path = tmp_path / "domain.vtu"
    net.to_meshio().write(path)
    back = meshio.read(path)
    np.testing.assert_array_equal(back.points[:, :2], net.points)
    lines = np.concatenate([c.data for c in back.cells if c.type == "line"])
    np.testing.assert_array_equal(lines, np.concatenate([m.edges for m in net.curves]))
    curve = np.concatenate(back.cell_data["curve"])
    np.testing.assert_array_equal(np.bincount(curve), [len(m.edges) for m in net.curves])
    for m in net.curves:
        np.testing.assert_array_equal(back.point_data["size"][m.nodes[1:-1]], m.sizes[1:-1])
