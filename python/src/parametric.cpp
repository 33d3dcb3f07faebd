// filum.Parametric and filum.Nurbs: curves known through an evaluator.
#include "parametric.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Each row pairs a status of make_nurbs with the Python argument to blame and the complaint. The
// statuses number the arguments of that call in its order (p, U, P, W), so -2 is the knots and -3
// the control points. A change of the call's argument order has to be followed here.
Function const kNurbs{
    "Nurbs",
    "",
    {{"",
      {
          {-1, "degree", "is below 1"},
          {-3, "control_points",
           "has neither 2 nor 3 columns, fewer than degree + 1 rows, or a "
           "value that is not finite"},
          {-2, "knots",
           "has not len(control_points) + degree + 1 entries, decreases, repeats a "
           "value more than degree + 1 times, holds a value that is not finite, leaves "
           "an empty domain, or lets the curve jump at a knot repeated degree + 1 times"},
          {-4, "weights", "has not one entry per control point, or one that is not finite and > 0"},
      }}}};

// Serves both points and derivatives, since each passes t as the second argument of nurbs_points,
// hence -2.
Function const kPoints{"Nurbs.points",
                       "",
                       {{"",
                         {
                             {-2, "t", "holds a value that is not finite"},
                         }}}};

// Shared by the length methods of both classes. For a Parametric curve the kept Python failure is
// raised first, so this text appears only when curve_length fails with no failure kept.
Function const kLength{
    "length",
    "",
    {{"",
      {
          {-1, "curve", "is rejected: f or df failed or returned a value that is not finite"},
      }}}};

/// Reads (k, dim) values of a result array into `out`; a message naming
/// `name` when it has another shape or holds a value that is not finite.
std::string copy_result(py::handle r, char const* name, std::size_t k, int dim, double* out) {
  // Accepts whatever numpy can convert, such as a list or an integer array, and yields contiguous
  // float64 in row order, which the flat loop and the memcpy below rely on.
  auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(r);
  if (!a) {
    // The refusal travels as text from here, so no Python error may stay pending while the library
    // goes on running.
    PyErr_Clear();
    return std::string(name) + " returned something that is not an array of reals";
  }
  // Must precede the copy: `out` has room for k * dim values and no more. The ndim test comes
  // first because shape(1) does not exist for a 1-D result.
  if (a.ndim() != 2 || a.shape(0) != static_cast<py::ssize_t>(k) ||
      a.shape(1) != static_cast<py::ssize_t>(dim))
    return std::string(name) + " returned an array of the wrong shape, expected (" +
           std::to_string(k) + ", " + std::to_string(dim) + ")";
  double const* v = a.data();
  std::size_t const n = k * static_cast<std::size_t>(dim);
  // The whole result is tested before anything is copied, so a refused one leaves `out` untouched.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return std::string(name) + " returned a value that is not finite";
  // Points lie one after another: with k = 2 and dim = 3 six doubles are copied and the second
  // point starts at out[3].
  std::memcpy(out, v, n * sizeof(double));
  return {};
}

/// The arguments of a constructor by name, from its positional and keyword
/// arguments: a keyword it does not take, too many positional arguments or
/// a missing one raise a TypeError that names them (never the values).
/// `required` is the number of leading names without a default; the others
/// are None when not given.
std::vector<py::object> arguments(char const* fn, std::vector<char const*> const& names,
                                  std::size_t required, py::args const& args,
                                  py::kwargs const& kwargs) {
  std::string const f = fn;
  if (args.size() > names.size())
    throw py::type_error(f + "() takes at most " + std::to_string(names.size()) + " arguments (" +
                         std::to_string(args.size()) + " given)");
  // Unset entries hold None, so `given` is kept apart from the values: it tells an argument left
  // out from one passed as None, and a required name passed as None counts as given.
  std::vector<py::object> out(names.size(), py::none());
  std::vector<bool> given(names.size(), false);
  for (std::size_t k = 0; k < args.size(); ++k) {
    // Borrowing takes a reference of its own, so the returned objects do not depend on the
    // argument tuple staying alive.
    out[k] = py::reinterpret_borrow<py::object>(args[k]);
    given[k] = true;
  }
  for (auto const& item : kwargs) {
    // A linear search finds the keyword's position; reaching names.size() means that no name
    // matched.
    std::string const key = py::str(item.first);
    std::size_t k = 0;
    while (k < names.size() && key != names[k]) ++k;
    if (k == names.size())
      throw py::type_error(f + "() got an unexpected keyword argument '" + key + "'");
    // Catches a name filled twice: in Parametric(f, 0, 1, t0=0) the second positional argument has
    // already marked t0 as given.
    if (given[k]) throw py::type_error(f + "() got multiple values for argument '" + key + "'");
    out[k] = py::reinterpret_borrow<py::object>(item.second);
    given[k] = true;
  }
  // Runs after both sources are read, because a required argument may come by position or by
  // keyword. The first one missing, in signature order, is named.
  for (std::size_t k = 0; k < required; ++k)
    if (!given[k]) throw py::type_error(f + "() missing required argument '" + names[k] + "'");
  return out;
}

/// The caller's breaks as an own copy; filum.Error naming `breaks` unless
/// they are finite, ascending and strictly inside (a, b).
Reals checked_breaks(py::handle breaks, double a, double b, char const* fn) {
  if (breaks.is_none()) return Reals();
  Reals const v = owned(real_vector(breaks, "breaks").value);
  // The comparisons are written negated so that a NaN, for which each of them is false, is refused
  // too; infinities fail against the finite ends. Equal neighbours also fail: in (0, 1) the breaks
  // 0.25, 0.25 are refused at k = 1.
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!(v[k] > a && v[k] < b) || (k > 0 && !(v[k] > v[k - 1])))
      raise_error(std::string(fn) +
                      ": breaks: must be ascending and strictly inside the curve's interval "
                      "(status -1)",
                  -1);
  return v;
}

// The parameters go to Python as a fresh array, so a function that keeps or overwrites its
// argument cannot reach the library's own buffer.
py::array_t<double> parameters(double const* t, std::size_t k) {
  py::array_t<double> a(static_cast<py::ssize_t>(k));
  std::memcpy(a.mutable_data(), t, k * sizeof(double));
  return a;
}

}  // namespace

// The checks run from cheap to costly: callables, then the interval, then one call of f, then the
// breaks. The breaks need t0_ and t1_ to be valid already. Since f is called directly and not
// through call(), this first call is not counted in calls_.
PyParametric::PyParametric(py::object f, double t0, double t1, py::object df, bool closed,
                           py::handle breaks)
    : f_(std::move(f)), df_(std::move(df)), t0_(t0), t1_(t1), closed_(closed) {
  if (!PyCallable_Check(f_.ptr())) throw py::type_error("Parametric: f must be callable");
  if (!df_.is_none() && !PyCallable_Check(df_.ptr()))
    throw py::type_error("Parametric: df must be callable or None");
  if (!std::isfinite(t0_)) raise_error("Parametric: t0: is not finite (status -1)", -1);
  if (!std::isfinite(t1_)) raise_error("Parametric: t1: is not finite (status -1)", -1);
  // The difference is tested as well, because two finite ends can lie too far apart: -1e308 and
  // 1e308 give an infinite length, which would spoil any step taken as a fraction of it.
  if (!(t0_ < t1_) || !std::isfinite(t1_ - t0_))
    raise_error("Parametric: t1: is not above t0 (status -1)", -1);
  // One call at t0 tells the dimension; its exception propagates as it is.
  py::object r = f_(parameters(&t0_, 1));
  auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(r);
  if (!a) PyErr_Clear();
  // Only the shape is judged here, the second extent being the dimension sought. Values are tested
  // by copy_result when the library evaluates the curve.
  if (!a || a.ndim() != 2 || a.shape(0) != 1 || (a.shape(1) != 2 && a.shape(1) != 3))
    raise_error(
        "Parametric: f: does not return a (k, 2) or (k, 3) array for k parameters "
        "(status -1)",
        -1);
  dim_ = static_cast<int>(a.shape(1));
  breaks_ = checked_breaks(breaks, t0_, t1_, "Parametric");
}

// Returns the full count whatever the capacity, so a caller can see that its buffer was short:
// with 3 breaks and capacity 2, two are written and 3 is returned.
std::size_t PyParametric::breaks(double* out, std::size_t capacity) const noexcept {
  for (std::size_t k = 0; k < breaks_.size() && k < capacity; ++k) out[k] = breaks_[k];
  return breaks_.size();
}

// Turns both kinds of failure into kept state plus false: a Python exception goes to raised_, a
// refused result to rejected_. Any other C++ exception passes on to the catch in evaluate.
bool PyParametric::call(py::object const& fn, char const* name, py::array_t<double> const& t,
                        std::size_t k, double* out) const {
  // Counted before the call, so one that raises counts as well.
  ++calls_;
  try {
    py::object r = fn(t);
    std::string const why = copy_result(r, name, k, dim_, out);
    if (why.empty()) return true;
    rejected_ = why;
  } catch (py::error_already_set& e) {
    // Moved to the heap so that the exception outlives this handler, and a null pointer can mean
    // that none is pending.
    raised_ = std::make_shared<py::error_already_set>(std::move(e));
  }
  return false;
}

// Being noexcept and called from inside the library, this reports failure by its return value
// alone: 0 for success, 1 for failure, the reason staying in the object until raise_failure. Needs
// the GIL.
int PyParametric::evaluate(double const* t, std::size_t k, double* points,
                           double* derivatives) const noexcept {
  // Without this, a library that asks again after a failure would run the caller's code once more
  // and could replace the first reason by a later one.
  if (raised_ || !rejected_.empty()) return 1;  // one failure ends the call
  try {
    py::array_t<double> const T = parameters(t, k);
    if (!call(f_, "f", T, k, points)) return 1;
    // A null `derivatives` means that only points are wanted. has_derivatives() tells the library
    // whether df exists, and df_ is None when it does not.
    if (derivatives != nullptr && !call(df_, "df", T, k, derivatives)) return 1;
    return 0;
  } catch (...) {
    // Allocating the parameter array failed; nothing of Python's to keep.
    rejected_ = "storage for the parameters could not be had";
    return 1;
  }
}

// Needed before each library call, because evaluate refuses to work while a failure is kept. The
// call counter is left alone and runs over the object's whole life.
void PyParametric::reset() const {
  raised_.reset();
  rejected_.clear();
}

// To be called with the GIL held, before the library's status is used, so that the caller's own
// exception wins over a general message. The kept state is emptied before throwing, which leaves
// the curve usable afterwards.
void PyParametric::raise_failure() const {
  if (raised_) {
    std::shared_ptr<py::error_already_set> e = std::move(raised_);
    raised_.reset();
    // Hands type, value and traceback back to Python's error indicator; the new error_already_set
    // then picks them up from there.
    e->restore();
    throw py::error_already_set();
  }
  if (!rejected_.empty()) {
    // Taken into a local first, as raise_error does not come back; the clear is there because a
    // moved-from string need not be empty.
    std::string const why = std::move(rejected_);
    rejected_.clear();
    raise_error("Parametric: " + why + " (status -1)", -1);
  }
}

namespace {

char const* const kParametricDoc = R"(Parametric(f, t0, t1, df=None, closed=False, breaks=None)

A curve C(t) over [t0, t1] given by a vectorised function: ``f(t)`` takes a
1-D float64 array of k parameters and returns a (k, 2) or (k, 3) array of
points; ``df(t)``, when given, their first derivatives in the same shape.
Without ``df`` the derivatives are taken by differences, with the step
h = 2**-17 (t1 - t0): central, or one-sided of second order within h of an
end, the points of a batch and of its differences asked in one call of
``f``. ``closed``: C(t1) is C(t0) and the curve is meshed as a loop. ``breaks``:
parameters strictly inside (t0, t1), ascending, that the meshers keep as
nodes (corners, or any place a node must be); they are points of the curve,
so sizes per point and ``keep`` count them.

``f`` is called once here (at t0) to learn the dimension, and then by the
library with many parameters at a time, never once per point: each level of
the adaptive sampling and of the arc-length quadrature is one call, and so is
each round of placement and verification, so the calls grow with the
logarithm of the count, not with it. Meshing a smooth curve into 10**4
elements calls ``f`` (with ``df``) 25 to 40 times under a size and 70 to 85
times under a chordal tolerance, fewer than 100 either way. An
exception raised by ``f`` or ``df`` propagates unchanged and nothing is
returned; a result of the wrong shape or with a value that is not finite
raises :class:`filum.Error` naming ``f`` or ``df``.
)";

char const* const kNurbsDoc = R"(Nurbs(degree, knots, control_points, weights=None, breaks=None)

A NURBS curve: degree p >= 1, n control points (an (n, 2) or (n, 3) array)
with weights (n positive reals, or None for all 1) and n + p + 1
non-decreasing knots, no value repeated more than p + 1 times. The curve runs
over [knots[p], knots[n]]; clamped or not, rational or not. It is closed when
its ends coincide (a periodic curve, its first p control points repeating its
last p, is closed). Evaluated by de Boor's algorithm on the weighted control
points. Interior knots repeated p times or more where the tangent turns are
corners, kept as nodes by the meshers; ``breaks`` (parameters strictly inside
the domain, ascending) are kept as nodes too, a break at a corner once.

Raises filum.Error naming the argument (``degree``, ``knots``,
``control_points``, ``weights``, ``breaks``), checked in that order except
that the knots are checked after the control points (their count needs n).
)";

}  // namespace

// The returned function captures a bare pointer into the Python object and holds no reference, so
// the caller must keep `curve` alive until the last call.
EvaluatorCall evaluator_call(py::handle curve) {
  if (py::isinstance<PyParametric>(curve)) {
    PyParametric const* c = &py::cast<PyParametric const&>(curve);
    return [c](lib::curve_options const& o, RealTable& pos, lib::curve_mesh& result) {
      // The GIL stays held: every evaluation calls back into Python.
      pos = RealTable(static_cast<std::size_t>(c->dim()), 0);
      // The order matters: an old failure would make the first evaluation fail, and a new one has
      // to be raised before the status is returned.
      c->reset();
      int const status = lib::mesh_curve(pos, *c, o, result);
      c->raise_failure();
      return status;
    };
  }
  if (py::isinstance<PyNurbs>(curve)) {
    PyNurbs const* c = &py::cast<PyNurbs const&>(curve);
    return [c](lib::curve_options const& o, RealTable& pos, lib::curve_mesh& result) {
      pos = RealTable(static_cast<std::size_t>(c->curve.dim), 0);
      // mesh_curve works here on c->curve, not on the Python arrays stored beside it, so other
      // threads may run meanwhile. The lock is taken back when the lambda ends, also by an
      // exception.
      py::gil_scoped_release release;
      return lib::mesh_curve(pos, c->curve, o, result);
    };
  }
  return {};
}

void register_parametric(py::module_& m) {
  py::class_<PyParametric>(m, "Parametric", kParametricDoc)
      .def(py::init([](py::args const& args, py::kwargs const& kwargs) {
        auto const a =
            arguments("Parametric", {"f", "t0", "t1", "df", "closed", "breaks"}, 3, args, kwargs);
        // A `closed` left out arrives as None and reads as False.
        bool const closed = !a[4].is_none() && py::cast<bool>(a[4]);
        return new PyParametric(a[0], as_real(a[1], "t0"), as_real(a[2], "t1"), a[3], closed, a[5]);
      }))
      .def_property_readonly("f", &PyParametric::f)
      .def_property_readonly("df", &PyParametric::df)
      .def_property_readonly("t0", &PyParametric::t0)
      .def_property_readonly("t1", &PyParametric::t1)
      .def_property_readonly("closed", &PyParametric::closed)
      .def_property_readonly("dim", &PyParametric::dim)
      .def_property_readonly(
          "breaks", [](PyParametric const& c) { return to_numpy(owned(c.given_breaks())); })
      .def_property_readonly("calls", &PyParametric::calls,
                             "Calls of f and df made by the library so far.")
      .def(
          "length",
          [](PyParametric const& c) {
            double L = 0;
            c.reset();
            int const s = lib::curve_length(c, L);
            // Before check, so that an exception from f or df reaches the user in place of the
            // kLength text.
            c.raise_failure();
            check(s, kLength);
            return L;
          },
          "length() -> float\n\nArc length, by adaptive Gauss-Kronrod quadrature of |C'(t)|.");

  py::class_<PyNurbs>(m, "Nurbs", kNurbsDoc)
      .def(py::init([](py::args const& args, py::kwargs const& kwargs) {
        auto const a = arguments(
            "Nurbs", {"degree", "knots", "control_points", "weights", "breaks"}, 3, args, kwargs);
        py::handle const degree = a[0], knots = a[1], control_points = a[2], weights = a[3];
        int const p = static_cast<int>(as_real(degree, "degree"));
        // A whole number in real form passes, a fraction does not: 3.0 gives p = 3, while 2.5 is
        // cut to 2 and differs.
        if (as_real(degree, "degree") != p)
          throw py::type_error("Nurbs: degree must be an integer");
        auto U = real_vector(knots, "knots");
        auto P = real_table(control_points, "control_points", "(n, dim)");
        // Stays empty when weights is None, and make_nurbs then receives an empty W.value, the
        // form for weights of 1.
        Arg<Reals> W;
        if (!weights.is_none()) W = real_vector(weights, "weights");
        // A bare pointer until it is returned to pybind11, so the failing exits below delete it
        // before the error leaves.
        auto* out = new PyNurbs;
        int const s = lib::make_nurbs(p, U.value, P.value, W.value, out->curve);
        if (s != 0) {
          delete out;
          check(s, kNurbs);
        }
        try {
          // There is one column per control point, so n indexes the knot that ends the domain.
          // With p = 2, n = 4 and knots 0 0 0 0.5 1 1 1, the domain runs from knots[2] = 0 to
          // knots[4] = 1, and breaks must lie between them.
          std::size_t const n = out->curve.weighted_points.cols();
          out->curve.breaks = checked_breaks(a[4], out->curve.knots[static_cast<std::size_t>(p)],
                                             out->curve.knots[n], "Nurbs");
        } catch (...) {
          delete out;
          throw;
        }
        out->knots = U.owner;
        out->control_points = P.owner;
        // An array of size 0 marks weights that were not given; the `weights` property turns it
        // back into None.
        out->weights = weights.is_none() ? py::array() : W.owner;
        return out;
      }))
      .def_property_readonly("degree", [](PyNurbs const& c) { return c.curve.degree; })
      .def_property_readonly("dim", [](PyNurbs const& c) { return c.curve.dim; })
      .def_property_readonly("closed", [](PyNurbs const& c) { return c.curve.closed; })
      .def_property_readonly("knots", [](PyNurbs const& c) { return c.knots; })
      .def_property_readonly("control_points", [](PyNurbs const& c) { return c.control_points; })
      .def_property_readonly("weights",
                             [](PyNurbs const& c) -> py::object {
                               return c.weights.size() == 0 ? py::object(py::none())
                                                            : py::object(c.weights);
                             })
      .def_property_readonly("breaks",
                             [](PyNurbs const& c) { return to_numpy(owned(c.curve.breaks)); })
      .def_property_readonly("domain",
                             [](PyNurbs const& c) {
                               std::size_t const n = c.curve.weighted_points.cols();
                               return py::make_tuple(
                                   c.curve.knots[static_cast<std::size_t>(c.curve.degree)],
                                   c.curve.knots[n]);
                             })
      .def(
          "points",
          [](PyNurbs const& c, py::handle t) {
            auto T = real_vector(t, "t");
            RealTable P;
            check(lib::nurbs_points(c.curve, T.value, P, nullptr), kPoints);
            return to_numpy(std::move(P));
          },
          py::arg("t"), "points(t) -> (k, dim) ndarray\n\nThe curve's points at the parameters t.")
      .def(
          "derivatives",
          [](PyNurbs const& c, py::handle t) {
            auto T = real_vector(t, "t");
            RealTable P, D;
            // The points are computed along with the derivatives and dropped; points passes a null
            // pointer instead to skip the derivatives.
            check(lib::nurbs_points(c.curve, T.value, P, &D), kPoints);
            return to_numpy(std::move(D));
          },
          py::arg("t"),
          "derivatives(t) -> (k, dim) ndarray\n\nFirst derivatives dC/dt at the parameters t.")
      .def(
          "length",
          [](PyNurbs const& c) {
            double L = 0;
            // No reset or raise_failure is needed, as no Python function takes part in evaluating
            // this curve.
            check(lib::curve_length(c.curve, L), kLength);
            return L;
          },
          "length() -> float\n\nArc length, by adaptive Gauss-Kronrod quadrature of |C'(t)|.");
}

}  // namespace filum_python
