"""Connectivity conversions, flip, reorientation, sort and length."""
import numpy as np
import pytest

import filum


@pytest.mark.parametrize(
    "convert, given, expected",
    [
        (filum.indices_to_connectE2, [7, 3, 9], [[7, 3], [3, 9]]),
        (filum.indices_to_connectE3, [1, 2, 3, 4, 5], [[1, 3, 2], [3, 5, 4]]),
        (filum.E3_to_2E2, [[4, 6, 5], [6, 8, 7]], [[4, 5], [5, 6], [6, 7], [7, 8]]),
    ],
)
def test_conversions(convert, given, expected):
    result = convert(given)
    assert result.dtype == np.uint32
    np.testing.assert_array_equal(result, expected)


def test_convert_E2_inserts_evenly_spaced_nodes_per_edge():
    pos = np.array([[0.0, 0.0], [3.0, 0.0], [3.0, 3.0]])
    new_pos, edges = filum.convert_E2(pos, [[0, 1], [1, 2]], 2)
    np.testing.assert_allclose(new_pos[3:], [[1, 0], [2, 0], [3, 1], [3, 2]])
    np.testing.assert_array_equal(edges, [[0, 1, 3, 4], [1, 2, 5, 6]])
    # nothing to insert: the edges come back as they were
    same_pos, same = filum.convert_E2(pos, [[0, 1]], 0)
    np.testing.assert_array_equal(same, [[0, 1]])
    np.testing.assert_array_equal(same_pos, pos)


def test_flip_and_reorient():
    np.testing.assert_array_equal(filum.flip([[0, 1], [1, 2]]), [[1, 0], [2, 1]])
    edges = [[0, 1], [2, 1], [2, 3]]
    fixed, neighbors, reversed_ = filum.mesh_reorient(edges)
    assert reversed_ == 1
    np.testing.assert_array_equal(fixed, [[0, 1], [1, 2], [2, 3]])
    # the reversed edge's adjacency swapped with it: across its end node now
    # lies edge 2, across its start node edge 0
    np.testing.assert_array_equal(neighbors[1], [2, 0])
    fixed, _, reversed_ = filum.mesh_reorient(edges, neighbors=None, start=1)
    assert reversed_ == 2
    np.testing.assert_array_equal(fixed, [[1, 0], [2, 1], [3, 2]])


def test_reorient_walks_further_parts_only_when_asked():
    edges = [[0, 1], [2, 1], [5, 6], [7, 6]]  # two chains, both needing a flip
    _, _, one = filum.mesh_reorient(edges, all_components=False)
    _, _, both = filum.mesh_reorient(edges, all_components=True)
    assert (one, both) == (1, 2)


def test_sort_orders_records_by_key_then_value():
    keys, values = filum.sort([0.5, 0.1, 0.5], [7, 9, 3])
    np.testing.assert_array_equal(keys, [0.1, 0.5, 0.5])
    np.testing.assert_array_equal(values, [9, 3, 7])
    keys, values = filum.sort([], [])
    assert keys.shape == values.shape == (0,)


def test_length_of_lines_and_edges():
    pos = np.array([[0.0, 0.0], [3.0, 0.0], [3.0, 4.0]])
    assert filum.length(pos, [0, 1, 2]) == 7.0
    assert filum.length(pos, [0, 1, 0]) == 6.0
    assert filum.length(pos, [[0, 1], [1, 2]]) == 7.0
    pos3 = np.array([[0.0, 0.0, 0.0], [1.0, 2.0, 2.0]])
    assert filum.length(pos3, [0, 1]) == 3.0
