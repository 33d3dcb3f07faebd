"""Spline points, curvatures, normals and coordinate interpolation."""
import math

import numpy as np
import pytest

import filum


def circle(n, radius, closed=False):
    t = np.linspace(0.0, 2 * math.pi, n, endpoint=closed)
    return np.column_stack([radius * np.cos(t), radius * np.sin(t)]), t


def test_curvature_of_a_regular_polygon_is_one_over_its_radius():
    pos, _ = circle(12, 2.0)
    np.testing.assert_allclose(filum.curvatures(pos, np.arange(12)), 0.5, rtol=1e-12)
    pos3 = np.column_stack([pos, np.full(12, 7.0)])
    np.testing.assert_allclose(filum.curvatures(pos3, np.arange(12)), 0.5, rtol=1e-12)
    assert filum.curvatures(pos, []).shape == (0,)


def test_parametric_curvature_of_a_finely_sampled_circle():
    pos, t = circle(400, 4.0)
    derivatives = np.column_stack([-pos[:, 1], pos[:, 0]])  # d/dt of the circle
    edges = filum.indices_to_connectE2(np.arange(400))
    kappa = filum.parametric_curvatures(t, edges, derivatives)
    assert kappa.shape == (400,)
    np.testing.assert_allclose(kappa, 0.25, rtol=1e-3)


@pytest.mark.parametrize(
    "exponent, unit, node1",
    [(1.0, True, [-math.sqrt(0.5), math.sqrt(0.5)]), (1.0, False, [-0.5, 0.5]),
     (math.inf, True, [0.0, 1.0]), (-math.inf, True, [0.0, 1.0])],
)
def test_normals_of_a_corner(exponent, unit, node1):
    pos = np.array([[0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [5.0, 5.0]])
    normals = filum.normals(pos, [[0, 1], [1, 2]], weight_exponent=exponent, unit_length=unit)
    assert normals.shape == (4, 2)
    np.testing.assert_allclose(normals[[0, 2, 3]], [[0, 1], [-1, 0], [0, 0]], atol=1e-15)
    np.testing.assert_allclose(normals[1], node1, atol=1e-15)


def test_interpolate_coordinates_places_nodes_by_parameter():
    pos = np.array([[0.0, 0.0], [10.0, 0.0], [10.0, 10.0], [9.0, 9.0], [9.0, 9.0]])
    placed = filum.interpolate_coordinates(pos, [0, 1, 2], [0.0, 0.5, 1.0], [3, 4], [0.25, 0.75])
    np.testing.assert_allclose(placed[3:], [[5.0, 0.0], [10.0, 5.0]])
    np.testing.assert_array_equal(placed[:3], pos[:3])


def test_spline_point_for_one_or_many_parameters():
    pos = np.array([[0.0, 0.0], [1.0, 0.0], [2.0, 0.0], [3.0, 0.0]])
    point = filum.spline_point(pos, 0, 1, 2, 3, 0.5)
    assert point.shape == (2,)
    np.testing.assert_allclose(point, [1.5, 0.0])
    points = filum.spline_point(pos, 0, 1, 2, 3, np.linspace(0, 1, 5))
    np.testing.assert_allclose(points[:, 0], [1.0, 1.25, 1.5, 1.75, 2.0])
    # a quarter circle's chain in 3D: the spline stays near the arc
    t = np.linspace(0, math.pi / 2, 4)
    arc = np.column_stack([np.cos(t), np.sin(t), np.zeros(4)])
    mid = filum.spline_point(arc, 0, 1, 2, 3, np.float64(0.5))
    assert mid.shape == (3,)
    assert abs(np.linalg.norm(mid) - 1.0) < 2e-3 and mid[2] == 0.0
