"""Statuses as exceptions: filum.Error with .status, MemoryError for -199."""
import pickle

import numpy as np
import pytest

import filum

POS2 = np.array([[0.0, 0.0], [1.0, 0.0], [1.0, 1.0]])
POS4 = np.zeros((3, 4))


@pytest.mark.parametrize(
    "call, status, argument",
    [
        (lambda: filum.curvatures(POS4, [0, 1]), -1, "pos"),
        (lambda: filum.curvatures(POS2, [0, 3]), -2, "indices"),
        (lambda: filum.normals(np.zeros((2, 3)), [[0, 1]]), -1, "pos"),
        (lambda: filum.parametric_curvatures([0, 1], [[0, 1]], np.zeros((2, 4))), -3, "derivatives"),
        (lambda: filum.interpolate_coordinates(POS2, [0, 1], [1, 0], [2], [0.5]), -3, "params"),
        (lambda: filum.interpolate_coordinates(POS2, [0, 1], [0, 1], [7], [0.5]), -4, "new_indices"),
        (lambda: filum.spline_point(POS2, 0, 1, 2, 9, 0.5), -5, "i3"),
        (lambda: filum.extrude_translate(POS2, 5, [1, 0], 2), -2, "start"),
        (lambda: filum.extrude_translate(POS2, [0, 0], [0, 0], h0=1, h1=1), -3, "vector"),
        (lambda: filum.extrude_translate(None, [0, 0], [1, 0], h0=1, h1=-1), -5, "h1"),
        (lambda: filum.extrude_rotate(None, [1, 0], [0, 0], 1.0, h0=0, h1=1), -5, "h0"),
        (lambda: filum.extrude_rotate(np.zeros((1, 3)), 0, [0, 0, 0], [0, 0, 1], 0), -5, "nefs"),
        (lambda: filum.subdivide([0, 1], [1, 1], [0, 1], nefs_min=0), -6, "nefs_min"),
        (lambda: filum.indices_to_connectE3([1, 2, 3, 4]), -1, "indices"),
        (lambda: filum.E3_to_2E2([[0, 1]]), -1, "edges3"),
        (lambda: filum.convert_E2(POS2, [[0, 5]], 1), -2, "edges"),
        (lambda: filum.flip([[0, 1, 2]]), -1, "edges"),
        (lambda: filum.mesh_reorient([[0, 1], [1, 2]], start=2), -3, "start"),
        (lambda: filum.mesh_reorient([[0, 1], [1, 2]], neighbors=[[1, 9]]), -2, "neighbors"),
        (lambda: filum.sort([1.0, 2.0], [1]), -1, "values"),
        (lambda: filum.length(POS4, [0, 1]), -1, "pos"),
        (lambda: filum.interpolate_metrics([0, 1], [1.0], [0.5]), -1, "field"),
        (lambda: filum.interpolate_metrics([0, 1], np.ones((2, 3)), [1, 0]), -3, "target_params"),
        (lambda: filum.metrics_gen_aniso2d([[1, 0]], [0], 1.0, 0.0), -4, "size_across"),
        (lambda: filum.metrics_gen_aniso2d(POS2, [[0, 1]], 1.0, metrics=np.ones((1, 6))), -4, "metrics"),
        (lambda: filum.metrics_gen_aniso3d(POS2, [[0, 1]], 1.0, 0.5), -1, "pos"),
    ],
)
def test_a_rejected_argument_raises_error_with_status_and_reason(call, status, argument):
    with pytest.raises(filum.Error) as caught:
        call()
    error = caught.value
    assert isinstance(error, ValueError)
    assert error.status == status
    message = str(error)
    assert f" {argument}: " in message and f"(status {status})" in message
    assert message.split(":")[0] in dir(filum)  # starts with the function's name


def test_error_keeps_its_status_through_pickling():
    try:
        filum.curvatures(POS4, [0, 1])
    except filum.Error as error:
        copy = pickle.loads(pickle.dumps(error))
        assert (type(copy), copy.status, str(copy)) == (filum.Error, -1, str(error))


@pytest.mark.parametrize(
    "call",
    [
        # 4294967295 new nodes of 2 doubles: far beyond any memory.
        lambda: filum.extrude_translate(None, [0, 0], [1, 0], 2**32 - 1),
        # a derived element count beyond 32 bits is reported the same way
        lambda: filum.extrude_translate(None, [0, 0], [1, 0], h0=1e-300, h1=1e-300),
    ],
)
def test_storage_failure_raises_memory_error(call):
    with pytest.raises(MemoryError, match=r"extrude_translate: storage could not be had.*-199"):
        call()


@pytest.mark.parametrize(
    "kwargs, words",
    [({}, "give nefs, or h0 and h1"), ({"nefs": 2, "h0": 1.0}, "not both"),
     ({"h0": 1.0}, "go together"), ({"nefs": 2, "force_even": True}, "force_even")],
)
def test_count_arguments_must_name_one_form(kwargs, words):
    with pytest.raises(TypeError, match=words):
        filum.extrude_translate(None, [0, 0], [1, 0], **kwargs)
