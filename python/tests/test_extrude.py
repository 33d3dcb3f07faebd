"""Lines and arcs of new nodes, and subdivision in parameter space."""
import math

import numpy as np
import pytest

import filum


def test_translate_from_a_point_with_a_count():
    pos, line = filum.extrude_translate(None, [0.0, 0.0], [10.0, 0.0], 5)
    np.testing.assert_allclose(pos, [[x, 0.0] for x in range(0, 11, 2)])
    np.testing.assert_array_equal(line, np.arange(6))


def test_translate_from_a_node_appends_after_existing_nodes():
    start = np.array([[7.0, 7.0, 7.0], [1.0, 1.0, 1.0]])
    pos, line = filum.extrude_translate(start, 1, [0.0, 0.0, 4.0], 2)
    np.testing.assert_allclose(pos, [[7, 7, 7], [1, 1, 1], [1, 1, 3], [1, 1, 5]])
    np.testing.assert_array_equal(line, [1, 2, 3])


@pytest.mark.parametrize("h0, h1, even, count", [(1.0, 1.0, False, 10), (0.5, 2.0, False, 9),
                                                  (3.0, 3.0, True, 4)])
def test_translate_with_sizes(h0, h1, even, count):
    pos, line = filum.extrude_translate(None, [0.0, 0.0], [10.0, 0.0], h0=h0, h1=h1,
                                        force_even=even)
    assert len(line) == count + 1
    steps = np.diff(pos[line, 0])
    assert steps.sum() == pytest.approx(10.0)
    if h0 < h1:
        assert np.all(np.diff(steps) > 0)  # growing geometrically


def test_count_arguments_by_position_as_in_the_c_interface():
    by_keyword = filum.extrude_translate(None, [0.0, 0.0], [10.0, 0.0], h0=3.0, h1=3.0,
                                         force_even=True)
    by_position = filum.extrude_translate(None, [0.0, 0.0], [10.0, 0.0], 3.0, 3.0, True)
    for a, b in zip(by_keyword, by_position):
        np.testing.assert_array_equal(a, b)
    assert len(by_position[1]) == 5  # 10 / 3 rounds to 3, made even
    with pytest.raises(TypeError, match="two values for nefs"):
        filum.extrude_rotate(None, [1.0, 0.0], [0.0, 0.0], 1.0, 4, nefs=4)


def test_rotate_a_quarter_turn_in_2d_and_3d():
    pos, line = filum.extrude_rotate(None, [2.0, 0.0], [0.0, 0.0], math.pi / 2, 4)
    np.testing.assert_allclose(np.linalg.norm(pos, axis=1), 2.0)
    np.testing.assert_allclose(pos[-1], [0.0, 2.0], atol=1e-15)
    pos, line = filum.extrude_rotate(None, [1.0, 0.0, 5.0], [0.0, 0.0, 5.0],
                                     [0.0, 0.0, math.pi / 2], 3)
    np.testing.assert_allclose(pos[-1], [0.0, 1.0, 5.0], atol=1e-15)
    assert len(line) == 4


def test_rotate_from_a_node_with_sizes():
    pos, line = filum.extrude_rotate([[1.0, 0.0]], 0, [0.0, 0.0], math.pi, h0=0.1, h1=0.1)
    assert line[0] == 0 and len(line) == 32  # pi / 0.1 = 31.4 elements
    np.testing.assert_allclose(pos[line[-1]], [-1.0, 0.0], atol=1e-12)


def test_subdivide_appends_points_and_returns_the_new_line():
    params, sizes, line = filum.subdivide([0.0, 1.0, 0.5], [0.25, 0.25, 9.0], [0, 1])
    np.testing.assert_allclose(params, [0.0, 1.0, 0.5, 0.25, 0.5, 0.75])
    np.testing.assert_allclose(sizes[3:], 0.25)
    np.testing.assert_array_equal(line, [0, 3, 4, 5, 1])
    _, _, capped = filum.subdivide([0.0, 1.0], [0.25, 0.25], [0, 1], nefs_max=2)
    assert len(capped) == 3
    _, _, evened = filum.subdivide([0.0, 1.0], [0.4, 0.4], [0, 1], force_even=True)
    assert (len(evened) - 1) % 2 == 0
