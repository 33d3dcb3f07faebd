"""Array conventions: zero-copy inputs, conversions, rejections, results."""
import numpy as np
import pytest

import filum

POS = np.array([[0.0, 0.0], [3.0, 0.0], [3.0, 4.0], [0.0, 4.0]])
EDGES = np.array([[0, 1], [1, 2], [2, 3]], dtype=np.uint32)


def address(a):
    return a.__array_interface__["data"][0]


@pytest.mark.parametrize(
    "array, kind",
    [
        (POS, "real_table"),
        (np.zeros((5, 6)), "real_table"),
        (EDGES, "id_table"),
        (np.linspace(0.0, 1.0, 7), "real_vector"),
        (np.arange(9, dtype=np.uint32), "id_vector"),
        (POS[1:], "real_table"),  # a contiguous slice is still read in place
    ],
)
def test_c_contiguous_inputs_are_read_in_place(array, kind):
    assert filum._argument_address(array, kind) == address(array)


@pytest.mark.parametrize(
    "variant",
    [
        np.asfortranarray(POS),
        POS.astype(np.float32),
        POS.astype(np.int64),
        POS.astype(">f8"),  # non-native byte order
        np.repeat(POS, 2, axis=0)[::2],  # strided rows
        POS.tolist(),
        np.frombuffer(b"\0" + POS.tobytes(), dtype=np.float64, offset=1).reshape(4, 2),
    ],
    ids=["fortran", "float32", "int64", "big-endian", "strided", "list", "unaligned"],
)
def test_other_real_layouts_and_dtypes_are_converted(variant):
    if isinstance(variant, np.ndarray):
        assert filum._argument_address(variant, "real_table") != address(variant)
    expected = filum.curvatures(POS, [0, 1, 2, 3])
    np.testing.assert_array_equal(filum.curvatures(variant, [0, 1, 2, 3]), expected)
    assert filum.length(variant, [0, 1, 2]) == 7.0


@pytest.mark.parametrize(
    "indices",
    [[0, 1, 2], np.array([0, 1, 2], dtype=np.int64), np.array([0, 1, 2], dtype=np.uint8),
     np.array([0, 0, 1, 1, 2, 2], dtype=np.uint32)[::2]],
    ids=["list", "int64", "uint8", "strided"],
)
def test_integer_indices_of_any_type_are_converted(indices):
    assert filum.length(POS, indices) == 7.0


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda: filum.length(POS, [0.0, 1.0]), TypeError, ["line", "integer", "float64"]),
        (lambda: filum.length(POS, [0, -1]), ValueError, ["line", "[0, 4294967295]", "-1"]),
        (lambda: filum.length(POS, [0, 2**32]), ValueError, ["line", "4294967296"]),
        (lambda: filum.length(POS.astype(complex), [0, 1]), TypeError, ["pos", "complex128"]),
        (lambda: filum.length(np.array([["a", "b"]]), [0, 1]), TypeError, ["pos", "dtype"]),
        (lambda: filum.length(POS[0], [0, 1]), ValueError, ["pos", "2-D", "(2,)"]),
        (lambda: filum.length(POS, [[[0, 1]]]), ValueError, ["line", "1-D"]),
        (lambda: filum.length([[0, 0], [1]], [0, 1]), ValueError, ["pos", "cannot be read"]),
        (lambda: filum.sort([1.0], [True]), TypeError, ["values", "bool"]),
        (lambda: filum.extrude_translate(None, [0, 0], [1, 0, 0, 0], 1), ValueError,
         ["vector", "2 or 3 coordinates"]),
        (lambda: filum.extrude_translate(None, [0, 0, 0], [1, 0], 1), ValueError,
         ["start", "2 coordinates"]),
        (lambda: filum.extrude_translate(POS, -1, [1, 0], 1), ValueError, ["start", "-1"]),
        (lambda: filum.subdivide([0, 1], [1, 1], [0, 1], nefs_min=1.5), TypeError,
         ["nefs_min", "integer"]),
    ],
)
def test_unusable_arguments_are_rejected_by_name(call, error, words):
    with pytest.raises(error) as caught:
        call()
    assert not isinstance(caught.value, filum.Error)
    for word in words:
        assert word in str(caught.value)


def test_empty_lists_are_empty_arrays_of_any_role():
    assert filum.indices_to_connectE2([]).shape == (0, 2)
    with pytest.raises(filum.Error):
        filum.length(POS, [])
    assert filum.length(POS, np.empty((0, 2), dtype=np.uint32)) == 0.0


def test_results_are_new_c_contiguous_arrays_of_the_library_types():
    pos, line = filum.extrude_translate(POS, [9.0, 9.0], [1.0, 0.0], 2)
    edges = filum.indices_to_connectE2(line)
    for array, dtype, shape in [(pos, np.float64, (7, 2)), (line, np.uint32, (3,)),
                                (edges, np.uint32, (2, 2))]:
        assert array.dtype == dtype and array.shape == shape
        assert array.flags["C_CONTIGUOUS"] and array.flags["WRITEABLE"]
        assert not np.shares_memory(array, POS)
    np.testing.assert_array_equal(pos[:4], POS)


def test_arguments_are_never_modified_even_when_nothing_changes():
    pos = POS.copy()
    pos.setflags(write=False)  # read-only arrays are read in place too
    same, line = filum.extrude_translate(pos, 0, [1.0, 0.0], 0)
    assert line.shape == (0,)
    assert same is not pos and not np.shares_memory(same, pos)
    moved = filum.interpolate_coordinates(pos, [0, 1], [0.0, 1.0], [3], [0.5])
    np.testing.assert_array_equal(moved[3], [1.5, 0.0])
    np.testing.assert_array_equal(pos, POS)
    filum.mesh_line(pos, [0, 1, 2], [0.5, 0.5, 0.5])
    params, sizes = np.array([0.0, 1.0]), np.array([0.1, 0.1])
    params.setflags(write=False)
    filum.subdivide(params, sizes, [0, 1])
    np.testing.assert_array_equal(params, [0.0, 1.0])
    edges = EDGES.copy()
    filum.flip(edges)
    filum.mesh_reorient(edges)
    filum.convert_E2(pos, edges, 1)
    np.testing.assert_array_equal(edges, EDGES)
