// The curve front end: filum.Polyline, filum.Spline, filum.mesh and its
// result filum.CurveMesh with its report, over tavix::filum::mesh_curve.
#include <filum_curves.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

#include "binding.h"
#include "curve_result.h"
#include "laws.h"
#include "parametric.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Radians in one degree. mesh multiplies by it on the way in and the report divides by it on the
// way out, so Python sees degrees and the library radians: 90 * kDegree is about 1.5708.
constexpr double kDegree = 3.14159265358979323846 / 180;

// A curve as Python holds it: its points, (n, dim) float64, and its kind.
struct CurveInput {
  // Kept as the array object rather than as a RealTable view, so the curve holds on to its
  // coordinates between construction and the mesh call, which opens a fresh view on them.
  py::array points;
  lib::curve_kind kind = lib::curve_kind::polyline;
  bool closed = false;
  lib::spline_ends ends = lib::spline_ends::free;
};

// A RealTable is the transpose of the numpy array: rows() counts coordinates and cols() counts
// points, so a (5, 3) array gives rows() 3 and cols() 5. That is why the test on rows() reports
// what Python calls columns. The number of points is not tested here.
py::array checked_points(py::handle obj) {
  Arg<RealTable> t = real_table(obj, "points", "(n, dim)");
  if (t.value.rows() != 2 && t.value.rows() != 3) {
    PyErr_SetString(PyExc_ValueError,
                    ("points: expected an (n, 2) or (n, 3) array, got " +
                     std::to_string(t.value.rows()) + " columns")
                        .c_str());
    throw py::error_already_set();
  }
  return t.owner;
}

// Compares the first and last point coordinate by coordinate, exactly and without a tolerance: (0,
// 0), (1, 0), (0, 0) counts as closed, while a last point of (1e-12, 0) leaves the curve open. A
// NaN in either point also leaves it open, since NaN differs from itself.
bool same_ends(py::array const& points) {
  Arg<RealTable> t = real_table(points, "points", "(n, dim)");
  std::size_t const n = t.value.cols();
  // Needed before the loop: with n = 0 the unsigned n - 1 would wrap round, and with n = 1 the
  // point would be compared with itself and the curve called closed.
  if (n < 2) return false;
  for (std::size_t i = 0; i < t.value.rows(); ++i)
    if (t.value(i, 0) != t.value(i, n - 1)) return false;
  return true;
}

// What the Python caller called each rejected argument, and why: the curve
// front end's rows of the status table.
[[noreturn]] void raise_status(int status) {
  // Handled before the table lookup so that a lack of storage surfaces as MemoryError, the same
  // split that check() makes for the other functions.
  if (status == -199) {
    PyErr_SetString(PyExc_MemoryError, "mesh: storage could not be had (status -199)");
    throw py::error_already_set();
  }
  // One status can stand for several reasons, within a form or across forms, so the loops run to
  // the end and join the matches with "; or ". If nothing matches, the library's own name for the
  // status takes the place of a reason.
  std::string message = "mesh: ";
  bool found = false;
  for (Variant const& form : forms_of("mesh_curve"))
    for (Reason const& r : form.reasons)
      if (r.status == status) {
        message += std::string(found ? "; or " : "") + r.argument + ": " + r.text;
        found = true;
      }
  if (!found) message += std::string(lib::curve_status_name(status)) + ": rejected";
  message += " (status " + std::to_string(status) + ")";
  // The function is declared [[noreturn]] and ends here, so raise_error has to leave by throwing.
  raise_error(message, status);
}

double number(py::handle obj, char const* name) { return as_real(obj, name); }

// inf is "no limit", which the library spells as the largest double.
double limit(double x) { return std::isinf(x) && x > 0 ? DBL_MAX : x; }

// A Python size function called from the library: points arrive as a
// (k, dim) array (the dim x k columns are that array's memory), sizes
// leave as k numbers. An exception is kept and raised again once the
// library has returned.
struct PythonSizeFunction {
  py::object f;
  // Two failure channels, both written by operator() and read by mesh after the library call.
  // error is null unless the callable raised; wrong is empty unless the callable returned
  // something of an unusable shape.
  std::shared_ptr<py::error_already_set> error;
  std::string wrong;

  int operator()(RealTable const& points, Reals& sizes) {
    // The library runs with the GIL released on the polyline and spline route, so it must be taken
    // back before a Python object is touched. It is declared outside the try block so that the
    // catch handler, which moves a Python exception, runs with the GIL held too.
    py::gil_scoped_acquire gil;
    try {
      std::size_t const k = points.cols();
      py::array_t<double> p = copy_as_rows(points);
      py::object out = f(p);
      // ensure turns lists, integers and other dtypes into contiguous doubles. When it cannot, it
      // clears the Python error and yields an empty handle instead of throwing, hence the !h test
      // below.
      py::array_t<double, py::array::c_style | py::array::forcecast> h =
          py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(out);
      // Accepted are a 1-D result of k sizes and, for a single point, one number in an array of
      // any rank. With k = 3 the shape (3,) passes, while (3, 1) and a bare scalar are refused;
      // with k = 1 a scalar or a (1, 1) array passes as well.
      if (!h || static_cast<std::size_t>(h.size()) != k || (h.ndim() != 1 && h.size() != 1)) {
        wrong = "size: the size function must return one size per point (" + std::to_string(k) +
                ")";
        return 1;
      }
      auto r = h.unchecked();
      // sizes is not resized here, so it has to arrive with k entries. The second branch is taken
      // when the rank is not 1; the test above has then made sure that k is 1, so the first
      // element is the whole answer.
      for (std::size_t j = 0; j < k; ++j) sizes[j] = h.ndim() == 1 ? r(j) : h.data()[0];
      return 0;
    } catch (py::error_already_set& e) {
      // The exception is parked in the shared state and the return value 1 signals the failure, so
      // the Python error does not unwind through the library's own frames.
      error = std::make_shared<py::error_already_set>(std::move(e));
      return 1;
    }
  }
};

// Three routes share this entry. A law curve goes straight to mesh_law_curve; a curve with an
// evaluator runs through that call; a CurveInput is handed to lib::mesh_curve as a point table
// with an index list. The last two share the option set-up and the copying of the result at the
// end.
CurveMesh mesh(py::handle curve, py::handle size, py::handle metrics, double chordal_error,
               double angular_error, double relative_sag, double min_size, double max_size,
               py::handle gradation, py::handle feature_angle, py::handle keep,
               unsigned int nefs_min, py::handle nefs_max, bool even, py::handle law) {
  if (is_law_curve(curve)) {
    // True as soon as one option other than size and law differs from its default. The values
    // compared here must stay equal to the defaults in register_curves (nefs_min 1, max_size inf
    // and so on). A new option has to be added in both places, or mesh_law_curve would not be told
    // that it was given.
    bool const others = !metrics.is_none() || chordal_error != 0 || angular_error != 0 ||
                        relative_sag != 0 || min_size != 0 || !std::isinf(max_size) ||
                        !gradation.is_none() || !feature_angle.is_none() || !keep.is_none() ||
                        nefs_min != 1 || !nefs_max.is_none() || even;
    return mesh_law_curve(curve, law, size, others);
  }
  // A curve read through an evaluator (Parametric, Nurbs) brings its own
  // call; the others are points in a CurveInput.
  EvaluatorCall const evaluator = evaluator_call(curve);
  // Spline is registered with CurveInput as its base, so this one isinstance test lets both
  // Polyline and Spline through.
  if (!evaluator && !py::isinstance<CurveInput>(curve))
    throw py::type_error(
        "curve: expected filum.Polyline, filum.Spline, filum.Parametric, filum.Nurbs, "
        "filum.Segment or filum.Arc");
  // pts sits outside the branch so that the array it owns lives until the node coordinates are
  // read from pos at the end. On the evaluator route pos starts out empty and is handed to the
  // call, which has to leave the coordinates in it.
  Arg<RealTable> pts;
  RealTable pos;
  lib::curve c;
  if (!evaluator) {
    CurveInput const& given = py::cast<CurveInput const&>(curve);
    pts = real_table(given.points, "points", "(n, dim)");
    pos = pts.value;
    std::size_t const n = pos.cols();
    c.kind = given.kind;
    c.closed = given.closed;
    c.ends = given.ends;
    c.indices = Ids(n);
    // The curve runs through the input points in the order given, 0 to n - 1, a repeated seam
    // point included.
    for (std::size_t k = 0; k < n; ++k) c.indices[k] = static_cast<unsigned int>(k);
  }

  lib::curve_options o;
  Arg<Reals> sizes;
  Arg<RealTable> table;
  // Made even when size is not callable, so the tests after the library call need no null check.
  // The lambda captures the pointer by value: copies of o.size_at share the one state that mesh
  // reads afterwards.
  auto function = std::make_shared<PythonSizeFunction>();
  if (!size.is_none()) {
    // The order of the tests matters. A callable is taken first, then plain Python numbers; what
    // is left goes through as_array, where zero dimensions mean a scalar (a numpy float32, for
    // instance) and other ranks mean one size per point.
    if (PyCallable_Check(size.ptr())) {
      function->f = py::reinterpret_borrow<py::object>(size);
      o.size_at = [function](RealTable const& p, Reals& h) { return (*function)(p, h); };
    } else if (py::isinstance<py::float_>(size) || py::isinstance<py::int_>(size) ||
               as_array(size, "size").ndim() == 0) {
      o.size = limit(number(size, "size"));
    } else {
      sizes = real_vector(size, "size");
      o.sizes = sizes.value;
      // An empty array does not go on to the library. It is reported here through the same table
      // lookup as a status that the library returned, and so is an empty metrics array below.
      if (o.sizes.empty()) raise_status(-302);
    }
  }
  if (!metrics.is_none()) {
    table = real_table(metrics, "metrics", "(n, 3) or (n, 6)");
    o.metrics = table.value;
    if (o.metrics.empty()) raise_status(-303);
  }
  o.chordal_error = chordal_error;
  // Degrees become radians: 15 is passed on as about 0.2618.
  o.angular_error = angular_error * kDegree;
  o.relative_sag = relative_sag;
  o.min_size = min_size;
  o.max_size = limit(max_size);
  // None leaves the library's own default in place, here and for feature_angle, instead of being
  // translated into a number.
  if (!gradation.is_none()) o.gradation = number(gradation, "gradation");
  if (!feature_angle.is_none()) o.feature_angle = number(feature_angle, "feature_angle") * kDegree;
  Arg<Ids> kept;
  if (!keep.is_none()) {
    kept = id_vector(keep, "keep");
    o.keep = kept.value;
  }
  o.nefs_min = nefs_min;
  o.nefs_max = as_count_limit(nefs_max, "nefs_max");
  o.even = even;
  if (!law.is_none()) o.law = law_of(law);

  lib::curve_mesh result;
  int status;
  // The evaluator is entered with the GIL still held. The direct call can release it because the
  // arguments were converted beforehand and the size function takes the GIL back for itself;
  // nothing else in that scope may touch a Python object.
  if (evaluator) {
    status = evaluator(o, pos, result);
  } else {
    py::gil_scoped_release release;
    status = lib::mesh_curve(pos, c, o, result);
  }
  // The size function's own failures come before the status. A failed callback also stops the
  // library, and testing the status first would hide the caller's exception behind a general
  // message.
  if (function->error) throw *function->error;
  if (!function->wrong.empty()) raise_error(function->wrong, status);
  if (status != 0) raise_status(status);

  // Each node once: a closed curve's seam entry at the end is dropped and
  // its last edge ends at node 0.
  std::size_t const entries = result.nodes.size();
  // With 5 entries, an open curve gives 5 nodes and 4 edges; a closed one gives 4 nodes and 4
  // edges, the last from node 3 to node 0.
  std::size_t const m = result.closed ? entries - 1 : entries;
  std::size_t const dim = pos.rows();
  py::array_t<double> points({m, dim});
  py::array_t<double> params(m), node_sizes(m);
  auto P = points.mutable_unchecked<2>();
  auto T = params.mutable_unchecked<1>();
  auto H = node_sizes.mutable_unchecked<1>();
  for (std::size_t j = 0; j < m; ++j) {
    // nodes[j] is a column of pos, so this gathers the nodes in curve order and transposes them to
    // one row per node. Input points that are not nodes are left behind.
    for (std::size_t i = 0; i < dim; ++i) P(j, i) = pos(i, result.nodes[j]);
    T(j) = result.params[j];
    H(j) = result.sizes[j];
  }
  CurveMesh out;
  out.points = points;
  out.params = params;
  out.sizes = node_sizes;
  // Built from the two counts alone and not from result.nodes: the rows of points are already in
  // curve order, so the edges number those rows and not the columns of pos.
  out.edges = chain_edges(entries, m);
  out.closed = result.closed;
  out.report.r = result.report;
  return out;
}

char const* const kPolylineDoc = R"(Polyline(points, closed=None)

The straight segments between consecutive points.

Parameters
----------
points : (n, dim) float64 array
    The points in order, dim 2 or 3.
closed : bool or None, default None
    The last point joins the first. None: closed when the first and last
    points coincide (the seam given twice is read once).
)";

char const* const kSplineDoc = R"(Spline(points, closed=False, ends="free", kind="c1")

The smooth spline through the points, parametrised by chord length.

Parameters
----------
points : (n, dim) float64 array
    The points in order, dim 2 or 3.
closed : bool, default False
    Closed and periodic: the seam is as smooth as any other point.
ends : "free" or "tangent", default "free"
    An open spline's ends: "tangent" makes the first and last points tangent
    controls (the spline runs from the second point to the last but one).
kind : "c1" or "c2", default "c1"
    "c1": the chord-tangent cubic of mesh_spline (the tangent at a point is
    the chord between its neighbours). "c2": the interpolating cubic with a
    continuous second derivative (natural ends, or clamped to the tangent
    controls; periodic when closed).
)";

// The signature and the defaults in this text are written by hand. The values that apply are those
// of the args tuple in register_curves, so a change there has to be repeated here.
char const* const kMeshDoc = R"(mesh(curve, size=None, *, metrics=None, chordal_error=0, angular_error=0, relative_sag=0, min_size=0, max_size=inf, gradation=None, feature_angle=None, keep=None, nefs_min=1, nefs_max=None, even=False, law=None) -> CurveMesh

Meshes a Polyline, a Spline, a Parametric or a Nurbs curve: every node on
the curve, the tolerances checked edge by edge on the result, and a report
of what was achieved.
Under a ``law`` every node is placed by the law along the curve's arc length
instead; a Segment or an Arc is meshed under a law (or the uniform law of a
scalar ``size``).

Parameters
----------
curve : Polyline, Spline, Parametric, Nurbs, Segment or Arc
    A Parametric or Nurbs curve is meshed on the true curve, its nodes at
    its own parameters (``params``); its points, for a per-point ``size``,
    ``metrics`` or ``keep``, are its ends and its corners.
size : None, float, (n,) float64 array, or callable
    Target edge length: one for all, one per point (linear between points),
    or a vectorised function taking a (k, dim) array of points and returning
    k sizes. The smallest of size and metrics applies.
metrics : (n, 3) or (n, 6) float64 array, optional
    One metric per point; the size it prescribes along the curve.
chordal_error : float, default 0 (none)
    Every new edge within this distance of the curve (a polyline's input
    points within it of the new line).
angular_error : float, default 0 (none)
    Largest turning of the curve's tangent over one edge, in degrees.
relative_sag : float, default 0 (none)
    Sizes lowered where the curve bends, the sag a fraction of the radius.
min_size : float, default 0
    Least size the curvature limits may impose.
max_size : float, default inf
    Largest size.
gradation : float or None
    |h(x) - h(y)| <= gradation * (length along the curve between x and y).
feature_angle : float or None
    Points where the curve turns by more than this many degrees are nodes.
keep : sequence of int, optional
    Indices of points that are nodes.
nefs_min, nefs_max : int, int or None
    Element count bounds (a closed curve gets at least 3; the tolerances may
    exceed nefs_max).
even : bool, default False
    An even element count.
law : filum.Uniform, filum.Geometric, filum.Tanh, filum.Bump, filum.Cosine or None
    A distribution law along the curve's arc length; it excludes the size
    field and every limit, tolerance, feature and count option.

Returns
-------
CurveMesh
    ``points`` (m, dim), ``params``, ``sizes``, ``edges`` (e, 2) uint32,
    ``closed`` and ``report``.

Raises
------
filum.Error
    A rejected argument, named in the message (``.status`` the library's
    code): curve, points, size, metrics, min_size, max_size, relative_sag,
    chordal_error, angular_error, gradation, feature_angle, keep, nefs_min,
    law, or the law's field (first, last, ratio, max_size, count, size,
    coefficient).
MemoryError
    Storage could not be had, or the element count cannot be represented.
Exception
    An exception raised by a size function propagates unchanged.
)";

}  // namespace

// The results are made by filum.mesh only.
template <class T>
auto no_init(char const* name) {
  // The catch-all signature accepts whatever the caller passes so that the message can be a clear
  // one: CurveMesh(1, 2) ends in "(got 2 positional)" and CurveMesh(x=1) in "(got 'x')". The body
  // always throws; the return type T is there because py::init takes the constructed type from it.
  return py::init([name](py::args const& args, py::kwargs const& kwargs) -> T {
    std::string message = std::string(name) + " is made by filum.mesh and takes no arguments";
    if (!kwargs.empty())
      message += " (got '" + py::str(kwargs.begin()->first).cast<std::string>() + "')";
    else if (!args.empty())
      message += " (got " + std::to_string(args.size()) + " positional)";
    throw py::type_error(message);
  });
}

// Polyline has to be registered before Spline, because pybind11 refuses a class whose base it does
// not know yet.
void register_curves(py::module_& m) {
  py::class_<CurveInput>(m, "Polyline", kPolylineDoc)
      .def(checked_init<CurveInput>(
          "Polyline",
          [](py::handle points, py::handle closed) {
            CurveInput s;
            s.points = checked_points(points);
            s.kind = lib::curve_kind::polyline;
            // Only None asks for the comparison of the end points. An explicit False keeps a curve
            // open even when its ends coincide.
            s.closed = closed.is_none() ? same_ends(s.points) : closed.cast<bool>();
            return s;
          },
          py::arg("points"), py::arg("closed") = py::none()))
      .def_readonly("points", &CurveInput::points)
      .def_readonly("closed", &CurveInput::closed)
      .def("__repr__", [](CurveInput const& s) {
        return "Polyline(" + std::to_string(s.points.shape(0)) + " points" +
               (s.closed ? ", closed" : "") + ")";
      });

  // Spline is its own class with the same layout, so isinstance tells them
  // apart.
  struct SplineInput : CurveInput {};
  py::class_<SplineInput, CurveInput>(m, "Spline", kSplineDoc)
      .def(checked_init<SplineInput>(
          "Spline",
          [](py::handle points, bool closed, std::string const& ends, std::string const& kind) {
             SplineInput s;
             s.points = checked_points(points);
             // Taken as given: unlike Polyline, a Spline whose first and last points coincide
             // stays open unless closed is True.
             s.closed = closed;
             // Both words are checked before the mappings below, which test for one value each;
             // without the checks a misspelt "tangent" would quietly become free ends.
             if (ends != "free" && ends != "tangent")
               throw py::value_error("ends: expected \"free\" or \"tangent\", got \"" + ends + "\"");
             if (kind != "c1" && kind != "c2")
               throw py::value_error("kind: expected \"c1\" or \"c2\", got \"" + kind + "\"");
             s.ends = ends == "tangent" ? lib::spline_ends::tangent : lib::spline_ends::free;
             s.kind = kind == "c2" ? lib::curve_kind::spline_c2 : lib::curve_kind::spline_c1;
             return s;
          },
          py::arg("points"), py::arg("closed") = false, py::arg("ends") = "free",
          py::arg("kind") = "c1"))
      .def_property_readonly("kind", [](SplineInput const& s) {
        return s.kind == lib::curve_kind::spline_c2 ? "c2" : "c1";
      })
      .def_property_readonly("ends", [](SplineInput const& s) {
        return s.ends == lib::spline_ends::tangent ? "tangent" : "free";
      })
      .def("__repr__", [](SplineInput const& s) {
        return "Spline(" + std::to_string(s.points.shape(0)) + " points" +
               (s.closed ? ", closed" : "") + ", kind=\"" +
               (s.kind == lib::curve_kind::spline_c2 ? "c2" : "c1") + "\")";
      });

  py::class_<Report>(m, "CurveReport", "What a mesh achieved, measured on it.")
      .def(no_init<Report>("CurveReport"))
      .def_property_readonly("elements", [](Report const& r) { return r.r.elements; })
      .def_property_readonly("max_deviation", [](Report const& r) { return r.r.max_deviation; },
                             "Largest distance between the curve and its edges.")
      .def_property_readonly("max_turning",
                             [](Report const& r) { return r.r.max_turning / kDegree; },
                             "Largest turning of the tangent over one edge, in degrees.")
      .def_property_readonly("size_ratio",
                             [](Report const& r) {
                               return py::make_tuple(r.r.min_size_ratio, r.r.max_size_ratio);
                             },
                             "(least, largest) edge length / target size.")
      .def_property_readonly("neighbour_ratio", [](Report const& r) { return r.r.neighbour_ratio; },
                             "Largest ratio of neighbouring edge lengths.")
      .def_property_readonly("self_intersections",
                             [](Report const& r) -> py::object {
                               // A negative count is the library's mark for "not determined" and
                               // becomes None, so that Python callers cannot take it for a number
                               // of pairs.
                               if (r.r.self_intersections < 0) return py::none();
                               return py::int_(r.r.self_intersections);
                             },
                             "2D: pairs of edges that cross or touch; None in 3D.")
      .def_property_readonly("law", [](Report const& r) { return law_report_object(r.r.law); },
                             "Under a law: what it solved to (a filum.LawReport); else None.")
      .def("__repr__", [](Report const& r) {
        // The doubles go through Python's repr, which keeps small values readable: std::to_string
        // prints six decimals and would show a deviation of 1e-9 as 0.000000.
        return "CurveReport(elements=" + std::to_string(r.r.elements) +
               ", max_deviation=" + py::repr(py::float_(r.r.max_deviation)).cast<std::string>() +
               ", neighbour_ratio=" +
               py::repr(py::float_(r.r.neighbour_ratio)).cast<std::string>() +
               ", self_intersections=" + std::to_string(r.r.self_intersections) + ")";
      });

  py::class_<CurveMesh>(m, "CurveMesh", "The mesh of one curve, made by filum.mesh.")
      .def(no_init<CurveMesh>("CurveMesh"))
      .def_readonly("points", &CurveMesh::points, "(m, dim) nodes in order; each node once.")
      .def_readonly("params", &CurveMesh::params, "(m,) curve parameter (chord length) of each node.")
      .def_readonly("sizes", &CurveMesh::sizes, "(m,) target size at each node.")
      .def_readonly("edges", &CurveMesh::edges,
                    "(e, 2) uint32 rows of points; a closed curve's last edge ends at 0.")
      .def_readonly("closed", &CurveMesh::closed)
      .def_readonly("report", &CurveMesh::report)
      .def("__repr__", [](CurveMesh const& c) {
        return "CurveMesh(" + std::to_string(c.points.shape(0)) + " nodes, " +
               std::to_string(c.edges.shape(0)) + " edges" + (c.closed ? ", closed" : "") + ")";
      });

  // Held in a tuple because the same list is used twice below, once to collect the names for the
  // argument checks and once to bind the function. pybind11 matches these entries to mesh's
  // parameters by position, so the order must be the order of that signature. After kw_only the
  // arguments can be given by keyword only.
  auto const args = std::make_tuple(
      py::arg("curve"), py::arg("size") = py::none(), py::kw_only(),
      py::arg("metrics") = py::none(), py::arg("chordal_error") = 0.0,
      py::arg("angular_error") = 0.0, py::arg("relative_sag") = 0.0, py::arg("min_size") = 0.0,
      py::arg("max_size") = std::numeric_limits<double>::infinity(),
      py::arg("gradation") = py::none(), py::arg("feature_angle") = py::none(),
      py::arg("keep") = py::none(), py::arg("nefs_min") = 1u, py::arg("nefs_max") = py::none(),
      py::arg("even") = false, py::arg("law") = py::none());
  std::apply(
      [&](auto const&... a) {
        Parameters p;
        (collect(p, a), ...);
        // impl does the type conversion and the call. Python does not see it directly:
        // define_checked puts a wrapper in front that checks the argument names and count first.
        py::object impl = py::cpp_function(&mesh, py::name("mesh"), a...);
        define_checked(m, "mesh", impl, p, kMeshDoc);
      },
      args);
}

}  // namespace filum_python
