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
