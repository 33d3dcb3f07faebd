"""Curves known through an evaluator: filum.Parametric and filum.Nurbs."""
import math

import numpy as np
import pytest

import filum

W = math.sqrt(0.5)
CIRCLE_POINTS = [[1, 0], [1, 1], [0, 1], [-1, 1], [-1, 0], [-1, -1], [0, -1], [1, -1], [1, 0]]
CIRCLE_WEIGHTS = [1, W, 1, W, 1, W, 1, W, 1]
CIRCLE_KNOTS = [0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1]


def nurbs_circle(radius):
    return filum.Nurbs(2, CIRCLE_KNOTS, radius * np.array(CIRCLE_POINTS, float), CIRCLE_WEIGHTS)


def helix(t):
    return np.column_stack([2 * np.cos(t), 2 * np.sin(t), 0.5 * t])


def helix_derivative(t):
    return np.column_stack([-2 * np.sin(t), 2 * np.cos(t), np.full_like(t, 0.5)])


def test_nurbs_circle_lies_on_the_circle_and_has_its_length():
    c = nurbs_circle(3.0)
    assert c.closed and c.dim == 2 and c.degree == 2 and c.domain == (0.0, 1.0)
    t = np.linspace(0, 1, 101)
    np.testing.assert_allclose(np.hypot(*c.points(t).T), 3.0, rtol=1e-14)
    d = c.derivatives(t)
    assert abs(np.einsum("ij,ij->i", c.points(t), d)).max() < 1e-11
    assert c.length() == pytest.approx(6 * math.pi, rel=1e-13)
    assert c.weights is not None and filum.Nurbs(1, [0, 0, 1, 1], [[0, 0], [1, 1]]).weights is None


@pytest.mark.parametrize(
    "args, argument",
    [((0, CIRCLE_KNOTS, CIRCLE_POINTS, CIRCLE_WEIGHTS), "degree"),
     ((2, CIRCLE_KNOTS[:-1], CIRCLE_POINTS, CIRCLE_WEIGHTS), "knots"),
     ((2, CIRCLE_KNOTS[::-1], CIRCLE_POINTS, CIRCLE_WEIGHTS), "knots"),
     ((2, CIRCLE_KNOTS, [[0, 0, 0, 0]] * 9, CIRCLE_WEIGHTS), "control_points"),
     ((2, CIRCLE_KNOTS, [[math.nan, 0]] * 9, CIRCLE_WEIGHTS), "control_points"),
     ((2, CIRCLE_KNOTS, CIRCLE_POINTS, CIRCLE_WEIGHTS[:-1]), "weights"),
     ((2, CIRCLE_KNOTS, CIRCLE_POINTS, [0] * 9), "weights"),
     ((2, CIRCLE_KNOTS, CIRCLE_POINTS, [math.inf] * 9), "weights")],
)
def test_nurbs_rejects_each_argument_by_name(args, argument):
    with pytest.raises(filum.Error, match=argument):
        filum.Nurbs(*args)


def test_parametric_length_with_and_without_derivatives_in_few_calls():
    exact = 2 * math.pi * 3 * math.sqrt(4.25)
    for df in (helix_derivative, None):
        c = filum.Parametric(helix, 0, 6 * math.pi, df=df)
        assert c.dim == 3 and not c.closed
        assert c.length() == pytest.approx(exact, rel=1e-12 if df else 1e-8)
        assert c.calls < 20


class Boom(Exception):
    pass


def test_an_exception_in_f_propagates_unchanged():
    calls = []

    def f(t):
        calls.append(len(t))
        if len(calls) > 1:
            raise Boom("from f")
        return helix(t)

    c = filum.Parametric(f, 0, 1)
    with pytest.raises(Boom, match="from f"):
        c.length()
    # The next call starts afresh.
    c2 = filum.Parametric(helix, 0, 1, df=lambda t: (_ for _ in ()).throw(Boom("from df")))
    with pytest.raises(Boom, match="from df"):
        c2.length()


@pytest.mark.parametrize(
    "f, df, argument",
    [(lambda t: helix(t)[:, :2] if len(t) > 1 else helix(t), None, "f"),
     (lambda t: np.where(t[:, None] > 0.5, math.nan, helix(t)), None, "f"),
     (helix, lambda t: helix_derivative(t)[:-1], "df"),
     (helix, lambda t: np.full((len(t), 3), math.inf), "df")],
)
def test_results_of_the_wrong_shape_or_not_finite_name_the_function(f, df, argument):
    c = filum.Parametric(f, 0, 1, df=df)
    with pytest.raises(filum.Error, match=rf"\b{argument}\b"):
        c.length()


@pytest.mark.parametrize(
    "t0, t1, argument",
    [(math.nan, 1, "t0"), (0, math.inf, "t1"), (1, 1, "t1"), (2, 1, "t1")],
)
def test_parametric_rejects_a_degenerate_interval(t0, t1, argument):
    with pytest.raises(filum.Error, match=argument):
        filum.Parametric(helix, t0, t1)
    with pytest.raises(filum.Error, match="f"):
        filum.Parametric(lambda t: np.zeros((len(t), 4)), 0, 1)
    with pytest.raises(TypeError):
        filum.Parametric(3, 0, 1)


def sine(t):
    return np.column_stack([t, np.sin(t)])


def test_mesh_of_a_nurbs_circle_keeps_the_tolerance_on_the_true_circle():
    c = nurbs_circle(2.0)
    m = filum.mesh(c, chordal_error=1e-4)
    assert m.closed and m.points.shape[0] == m.report.elements
    np.testing.assert_allclose(np.hypot(*m.points.T), 2.0, rtol=1e-14)
    # The sag of each chord of a circle, in closed form.
    a = np.diff(np.append(np.arctan2(m.points[:, 1], m.points[:, 0]),
                          np.arctan2(m.points[0, 1], m.points[0, 0])))
    a = np.mod(a, 2 * math.pi)
    sag = 2.0 * (1 - np.cos(a / 2))
    assert sag.max() <= 1e-4 and m.report.max_deviation == pytest.approx(sag.max(), rel=1e-3)
    np.testing.assert_allclose(m.points, c.points(m.params), atol=1e-14)


def test_mesh_of_a_parametric_curve_in_few_calls_of_f():
    for df in (lambda t: np.column_stack([np.ones_like(t), np.cos(t)]), None):
        c = filum.Parametric(sine, 0, 20 * math.pi, df=df)
        before = c.calls
        m = filum.mesh(c, 76.4 / 1e4)
        assert m.report.elements > 9000
        np.testing.assert_allclose(m.points[:, 1], np.sin(m.points[:, 0]), atol=1e-12)
        np.testing.assert_allclose(m.params, m.points[:, 0], atol=1e-12)
        assert c.calls - before < 100
        before = c.calls
        m = filum.mesh(c, chordal_error=2.5e-6)
        assert 9000 < m.report.elements < 12000
        assert c.calls - before < 100


def test_mesh_raises_the_exception_of_f_and_names_a_bad_curve():
    state = {"calls": 0}

    def f(t):
        state["calls"] += 1
        if state["calls"] > 3:
            raise Boom("late")
        return sine(t)

    with pytest.raises(Boom, match="late"):
        filum.mesh(filum.Parametric(f, 0, 10), 0.1)
    with pytest.raises(filum.Error, match="curve"):
        filum.mesh(filum.Parametric(lambda t: np.zeros((len(t), 2)), 0, 1), 0.1)
    with pytest.raises(MemoryError):
        filum.mesh(filum.Parametric(sine, 0, 10), 1e-300)
    with pytest.raises(TypeError, match="curve"):
        filum.mesh(3.0, 0.1)


def test_a_corner_of_a_nurbs_is_a_node_and_sizes_per_point_apply():
    kink = filum.Nurbs(1, [0, 0, 1, 2, 2], [[0, 0], [1, 0], [1, 1]])
    m = filum.mesh(kink, 0.3)
    assert 1.0 in m.params.tolist()
    m2 = filum.mesh(kink, [0.1, 0.5, 0.1])
    assert m2.report.elements > m.report.elements


def test_breaks_given_by_the_caller_are_nodes():
    kink = filum.Nurbs(1, [0, 0, 1, 2, 2], [[0, 0], [1, 0], [1, 1]], breaks=[0.25, 1.0, 1.5])
    np.testing.assert_array_equal(kink.breaks, [0.25, 1.0, 1.5])
    m = filum.mesh(kink, 0.3)
    for t in (0.25, 1.0, 1.5):
        assert m.params.tolist().count(t) == 1  # the corner at 1 once
    c = filum.Parametric(sine, 0, 10, breaks=np.array([1.0, math.pi, 7.25]))
    m = filum.mesh(c, 0.7)
    for t in (1.0, math.pi, 7.25):
        assert m.params.tolist().count(t) == 1
    np.testing.assert_allclose(m.points[:, 1], np.sin(m.points[:, 0]), atol=1e-12)
    assert filum.Parametric(sine, 0, 10).breaks.size == 0


@pytest.mark.parametrize("breaks", [[0.0], [10.0], [3.0, 2.0], [2.0, 2.0], [math.nan]])
def test_breaks_outside_the_interval_or_out_of_order_are_named(breaks):
    with pytest.raises(filum.Error, match="breaks"):
        filum.Parametric(sine, 0, 10, breaks=breaks)
    with pytest.raises(filum.Error, match="breaks"):
        filum.Nurbs(1, [0, 0, 5, 10, 10], [[0, 0], [1, 0], [1, 1]], breaks=breaks)
