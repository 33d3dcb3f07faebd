"""Line meshing and spline meshing, end to end."""
import math

import numpy as np
import pytest

import filum

SEGMENT = np.array([[0.0, 0.0], [10.0, 0.0]])


def iso(h, dim=2):
    return [1 / h**2, 0, 1 / h**2] if dim == 2 else [1 / h**2, 0, 1 / h**2, 0, 0, 1 / h**2]


@pytest.mark.parametrize(
    "kwargs",
    [{}, {"params": [0.0, 1.0]}, {"chordal_error": math.inf}, {"nefs_max": 1000}],
    ids=["chord-length", "params", "inf-chordal", "nefs_max"],
)
def test_mesh_line_of_even_sizes(kwargs):
    pos, line, params, sizes = filum.mesh_line(SEGMENT, [0, 1], [1.0, 1.0], **kwargs)
    assert pos.shape == (11, 2)
    np.testing.assert_array_equal(line, [0, *range(2, 11), 1])
    np.testing.assert_allclose(params, np.linspace(0, 1, 11), atol=1e-12)
    np.testing.assert_allclose(pos[line, 0], np.linspace(0, 10, 11), atol=1e-12)
    np.testing.assert_allclose(sizes, 1.0)


def test_mesh_line_within_count_bounds_and_with_metrics():
    pos, line, _, _ = filum.mesh_line(SEGMENT, [0, 1], [1.0, 1.0], nefs_max=4)
    np.testing.assert_allclose(pos[line[1:-1], 0], [2.5, 5.0, 7.5])
    pos3 = np.array([[0.0, 0.0, 0.0], [0.0, 0.0, 10.0]])
    pos3, line, params, metrics = filum.mesh_line(pos3, [0, 1], [iso(2.0, 3)] * 2)
    assert metrics.shape == (6, 6) and len(line) == 6
    np.testing.assert_allclose(pos3[line, 2], [0, 2, 4, 6, 8, 10], atol=1e-12)
    np.testing.assert_allclose(metrics, [iso(2.0, 3)] * 6)


def test_mesh_line_statuses_name_each_form_s_own_positions():
    for kwargs, status in [({}, -5), ({"params": [0.0, 1.0]}, -6)]:
        with pytest.raises(filum.Error) as caught:
            filum.mesh_line(SEGMENT, [0, 1], [1.0, 1.0], nefs_min=0, **kwargs)
        assert caught.value.status == status and "nefs_min" in str(caught.value)
    with pytest.raises(filum.Error, match="params") as caught:
        filum.mesh_line(np.zeros((4, 2)) + SEGMENT.repeat(2, axis=0), [0, 1, 2, 3], [1.0] * 4,
                        params=[0, 0.6, 0.5, 1])
    assert caught.value.status == -3
    with pytest.raises(filum.Error, match="no length"):
        filum.mesh_line(np.zeros((3, 2)), [0, 1, 2], [1.0] * 3)


def test_mesh_straight_keeps_every_node():
    pos, line = filum.mesh_straight(SEGMENT, [0, 1], nefs=5)
    np.testing.assert_allclose(pos[line, 0], [0, 2, 4, 6, 8, 10], atol=1e-12)
    pos, line = filum.mesh_straight(SEGMENT, [0, 1], [1.0, 3.0])
    steps = np.diff(pos[line, 0])
    assert len(steps) == 6 and np.all(np.diff(steps) > 0)
    polyline = np.array([[0.0, 0.0], [3.0, 0.0], [10.0, 0.0]])
    pos, line = filum.mesh_straight(polyline, [0, 1, 2], nefs=4)
    assert list(line).index(1) == 1  # 1 element, then 3
    assert len(line) == 5
    pos, line = filum.mesh_straight(polyline, [0, 1, 2], [iso(1.0)] * 3, force_even=True)
    assert list(line).index(1) == 4  # 3 elements made 4
    same, nothing = filum.mesh_straight(polyline, [], nefs=0)
    assert nothing.shape == (0,) and same.shape == polyline.shape
    with pytest.raises(TypeError, match="either a field or nefs"):
        filum.mesh_straight(polyline, [0, 1])


def test_mesh_spline_of_a_straight_chain():
    pos = np.array([[0.0, 0.0], [1.0, 0.0], [2.0, 0.0], [3.0, 0.0]])
    new, line, params, sizes, deviation = filum.mesh_spline(pos, [0, 0, 1, 2, 3, 3], [1.0] * 6,
                                                            max_gradation=-1.0)
    np.testing.assert_array_equal(line, [0, 4, 5, 3])
    np.testing.assert_allclose(new[4:], [[1.0, 0.0], [2.0, 0.0]], atol=1e-12)
    np.testing.assert_allclose(params, [0, 1 / 3, 2 / 3, 1], atol=1e-12)
    np.testing.assert_allclose(sizes, 1.0)
    assert deviation == 0.0
    _, line, _, metrics, _ = filum.mesh_spline(pos, [0, 0, 1, 2, 3, 3], [iso(1.0)] * 6)
    assert metrics.shape == (len(line), 3)


def test_mesh_spline_of_a_turning_chain():
    t = np.linspace(0, math.pi, 7)
    pos = np.column_stack([np.cos(t), np.sin(t)])
    new, line, params, sizes, deviation = filum.mesh_spline(pos, range(7), [0.1] * 7,
                                                            chordal_error=1e-3)
    assert deviation > 0.0
    assert line[0] == 1 and line[-1] == 5
    inner = new[line[1:-1]]
    np.testing.assert_allclose(np.linalg.norm(inner, axis=1), 1.0, atol=5e-3)
    assert np.all(np.diff(params) > 0)
    with pytest.raises(filum.Error, match="min_size") as caught:
        filum.mesh_spline(pos, range(7), [0.1] * 7, min_size=-1.0)
    assert caught.value.status == -8


def test_arguments_in_the_order_of_the_c_interface_or_by_kind():
    by_position = filum.mesh_line(SEGMENT, [0, 1], [1.0, 1.0], False, 1, 4, 0.0, 0.0)
    by_keyword = filum.mesh_line(SEGMENT, [0, 1], sizes=[1.0, 1.0], nefs_max=4)
    for a, b in zip(by_position, by_keyword):
        np.testing.assert_array_equal(a, b)
    _, line, _, metrics = filum.mesh_line(SEGMENT, [0, 1], metrics=[iso(1.0)] * 2)
    assert metrics.shape == (11, 3)
    np.testing.assert_array_equal(filum.mesh_straight(SEGMENT, [0, 1], 5)[1],
                                  filum.mesh_straight(SEGMENT, [0, 1], nefs=5)[1])
    with pytest.raises(filum.Error, match=r"mesh_straight: sizes: .*\(status -3\)"):
        filum.mesh_straight(SEGMENT, [0, 1], sizes=[1.0, -1.0])
    with pytest.raises(TypeError, match="give the field once"):
        filum.mesh_spline(SEGMENT, [0, 0, 1, 1], [1.0] * 4, sizes=[1.0] * 4)


def wavy(n=40, seed=0):
    """A wavy open polyline of n points with uneven spacing."""
    rng = np.random.default_rng(seed)
    t = np.sort(rng.uniform(0, 4 * math.pi, n))
    return np.column_stack([t, np.sin(t) + 0.1 * rng.standard_normal(n)])


def same_mesh(a, b):
    for x, y in zip(a, b):
        np.testing.assert_array_equal(x, y)


@pytest.mark.parametrize("seed", [0, 1, 2])
@pytest.mark.parametrize("h", [0.05, 0.3, 2.0])
def test_one_size_and_no_indices_mean_every_point_under_that_size(seed, h):
    pos = wavy(seed=seed)
    n = len(pos)
    every = np.arange(n)
    same_mesh(filum.mesh_line(pos, sizes=h), filum.mesh_line(pos, every, np.full(n, h)))
    same_mesh(filum.mesh_line(pos, every, h, chordal_error=-0.01),
              filum.mesh_line(pos, every, np.full(n, h), chordal_error=-0.01))
    same_mesh(filum.mesh_straight(pos, sizes=h), filum.mesh_straight(pos, every, np.full(n, h)))
    # A spline without indices has both ends free and runs over every point;
    # a field of one entry per point is carried onto the chain.
    chain = np.array([0, *range(n), n - 1])
    expected = filum.mesh_spline(pos, chain, np.full(n + 2, h))
    same_mesh(filum.mesh_spline(pos, sizes=h), expected)
    same_mesh(filum.mesh_spline(pos, sizes=np.full(n, h)), expected)
    assert filum.mesh_spline(pos, sizes=h)[1][[0, -1]].tolist() == [0, n - 1]


def test_a_nan_chordal_error_is_refused():
    pos = wavy()
    for call in (filum.mesh_line, filum.mesh_spline):
        with pytest.raises(ValueError, match="chordal_error: NaN"):
            call(pos, sizes=0.1, chordal_error=math.nan)


def test_the_spline_s_first_line_says_what_it_meshes():
    summary = filum.mesh_spline.__doc__.split("\n\n")[1].splitlines()[0]
    assert "indices[1] to indices[-2]" in summary


CALLABLES = sorted(name for name in dir(filum)
                   if not name.startswith("_") and callable(getattr(filum, name))
                   and name not in ("Error", "version"))


@pytest.mark.parametrize("name", CALLABLES)
def test_a_wrong_keyword_is_named_without_the_arrays(name):
    big = np.zeros((100000, 2))
    with pytest.raises(TypeError) as caught:
        getattr(filum, name)(big, bogus_argument=big)
    text = str(caught.value)
    assert "'bogus_argument'" in text and len(text) < 200, text
    # Arguments of types the function cannot take are named by their types.
    with pytest.raises(TypeError) as caught:
        getattr(filum, name)(*([big] * 12))
    assert len(str(caught.value)) < 300, str(caught.value)


def test_an_argument_of_a_wrong_type_is_named_by_its_type():
    big = np.zeros((100000, 2))
    with pytest.raises(TypeError, match=r"force_even: str\)") as caught:
        filum.mesh_line(big, None, 0.1, "yes")
    assert len(str(caught.value)) < 300, str(caught.value)
