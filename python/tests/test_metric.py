"""Interpolation of sizes and metrics, and anisotropic metric generation."""
import numpy as np
import pytest

import filum


def iso2d(h):
    return [1 / h**2, 0.0, 1 / h**2]


def test_interpolate_sizes_and_metrics():
    np.testing.assert_allclose(filum.interpolate_metrics([0, 1], [1.0, 2.0], [0, 0.5, 2]),
                               [1.0, 1.5, 2.0])
    metrics = filum.interpolate_metrics([0, 1], [iso2d(1.0), iso2d(0.5)], [0.5])
    assert metrics.shape == (1, 3)
    np.testing.assert_allclose(metrics[0], iso2d(0.75))
    iso3d = lambda h: [1 / h**2, 0, 1 / h**2, 0, 0, 1 / h**2]
    metrics = filum.interpolate_metrics([0, 2], [iso3d(1.0), iso3d(3.0)], [1.0])
    np.testing.assert_allclose(metrics[0], iso3d(2.0))


def test_metrics_from_directions():
    # node 1 only; its direction of length 2 halves both sizes
    metrics = filum.metrics_gen_aniso2d([[1.0, 0.0], [0.0, 2.0]], [1], 1.0, 0.5)
    assert metrics.shape == (2, 3)
    np.testing.assert_allclose(metrics, [[0, 0, 0], [16.0, 0.0, 4.0]])


def test_metrics_from_edges_merge_into_given_metrics():
    pos = np.array([[0.0, 0.0], [3.0, 0.0], [3.0, 4.0]])
    metrics = filum.metrics_gen_aniso2d(pos, [[0, 1], [1, 2]], 0.5)
    np.testing.assert_allclose(metrics, [[1 / 9, 0, 4], [4, 0, 4], [4, 0, 1 / 16]])
    given = np.array([iso2d(0.1)] * 4)
    merged = filum.metrics_gen_aniso2d(pos, [[0, 1]], 0.5, metrics=given)
    assert merged.shape == (4, 3)
    np.testing.assert_allclose(merged, given)  # the finer given metrics win
    np.testing.assert_array_equal(given, [iso2d(0.1)] * 4)


@pytest.mark.parametrize("binormal", [None, 0.2])
def test_metrics_of_a_3d_line(binormal):
    pos = np.array([[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [1.0, 1.0, 0.0]])
    metrics = filum.metrics_gen_aniso3d(pos, [[0, 1], [1, 2]], 0.1, binormal)
    assert metrics.shape == (3, 6)
    np.testing.assert_allclose(metrics[0], [1, 0, 100, 0, 0, 100], atol=1e-9)  # line end
    # at the bend the size across the bending plane is the binormal one
    m33 = 100.0 if binormal is None else 25.0
    np.testing.assert_allclose(metrics[1], [100, 0, 100, 0, 0, m33], atol=1e-9)
