// Networks of curves: filum.mesh_network and its result filum.NetworkMesh,
// over tavix::filum::mesh_network. The curves are filum.Polyline and
// filum.Spline objects, read through their attributes.
#include <filum_curves.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "binding.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;
using namespace pybind11::literals;

// Radians per degree: angles from Python are multiplied by it on the way in, and angles in reports
// are divided by it on the way out. 90 degrees becomes about 1.5708.
constexpr double kDegree = 3.14159265358979323846 / 180;

// Builds a filum.Error from the message and status, sets it as the current Python error and throws
// error_already_set, which pybind11 passes on to the caller. It creates Python objects, so the GIL
// must be held.
[[noreturn]] void raise_error(std::string const& message, int status) {
  py::object error = py::module_::import("filum").attr("Error")(message, status);
  PyErr_SetObject(error.get_type().ptr(), error.ptr());
  throw py::error_already_set();
}

// The per-curve keywords, those of filum.mesh.
char const* const kOptionNames[] = {"metrics",  "chordal_error", "angular_error", "relative_sag",
                                    "min_size", "max_size",      "gradation",     "feature_angle",
                                    "keep",     "nefs_min",      "nefs_max",      "even"};

// Turns only positive infinity into DBL_MAX, so that "no limit" reaches the library as a finite
// number. NaN, negative infinity and finite values pass unchanged.
double no_limit(double x) { return std::isinf(x) && x > 0 ? DBL_MAX : x; }

// A NumPy array is not a list here, so per_curve hands an array whole to every curve instead of
// splitting it up.
bool is_list(py::handle obj) {
  return py::isinstance<py::list>(obj) || py::isinstance<py::tuple>(obj);
}

// Takes Python floats and ints (bool is a subclass of int), zero-dimensional arrays and what
// is_integer_scalar accepts. Both per_curve and read_options rely on it to tell one number from a
// sequence.
bool is_scalar(py::handle obj) {
  return py::isinstance<py::float_>(obj) || py::isinstance<py::int_>(obj) ||
         (py::isinstance<py::array>(obj) && py::reinterpret_borrow<py::array>(obj).ndim() == 0) ||
         is_integer_scalar(obj);
}

// One value per curve: a list or tuple of `count` values is one per curve;
// anything else is the value of every curve. For options whose own value is
// a sequence (`keep`, `metrics`), a list is one per curve only when none of
// its entries is a number.
std::vector<py::object> per_curve(py::handle value, std::size_t count, char const* name,
                                  bool sequence_valued) {
  // With two curves, keep=[0, 5] holds numbers, so both curves keep nodes 0 and 5, while keep=[[0,
  // 5], None] gives the first curve two nodes and the second none. For size, which is not
  // sequence-valued, [0.1, 0.2] is one size per curve.
  std::vector<py::object> out;
  if (is_list(value)) {
    py::sequence s = py::reinterpret_borrow<py::sequence>(value);
    bool per = true;
    if (sequence_valued)
      for (py::handle v : s)
        if (is_scalar(v)) per = false;
    // An empty list holds no number, so it counts as one value per curve even for keep and
    // metrics, and fails the length check below with status -4.
    if (per) {
      if (s.size() != count)
        raise_error(std::string(name) + ": a list gives one value per curve: expected " +
                        std::to_string(count) + ", got " + std::to_string(s.size()),
                    -4);
      for (py::handle v : s) out.push_back(py::reinterpret_borrow<py::object>(v));
      return out;
    }
  }
  // Every entry refers to the same Python object; the value itself is not copied.
  out.assign(count, py::reinterpret_borrow<py::object>(value));
  return out;
}

// A Python size function called from the library's threads: each call
// takes the GIL; an exception is kept and raised once the library returned.
struct PythonSizes {
  py::object f;
  // Null until the function raises. It is read and written under the GIL, so calls from several
  // library threads do not race on it.
  std::shared_ptr<py::error_already_set> error;

  // Returns 0 when sizes is filled and 1 on failure. A raised exception is kept in error, but a
  // result that cannot be converted or has the wrong number of values returns 1 with nothing kept;
  // mesh_network tells the two cases apart after the run.
  int operator()(RealTable const& points, Reals& sizes) {
    py::gil_scoped_acquire gil;
    // Once one call has raised, later calls give up without running the function again, so the
    // first exception is the one reported.
    if (error) return 1;
    try {
      // points has one column per point, so the result must hold as many values as there are
      // columns.
      std::size_t const k = points.cols();
      py::array_t<double> p = copy_as_rows(points);
      // ensure returns an empty handle instead of throwing when the conversion fails, hence the
      // test of h below. c_style makes the data contiguous, so the flat read through data() is
      // right for a (k, 1) result too.
      auto h = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(f(p));
      if (!h || static_cast<std::size_t>(h.size()) != k) return 1;
      for (std::size_t j = 0; j < k; ++j) sizes[j] = h.data()[j];
      return 0;
    } catch (py::error_already_set& e) {
      error = std::make_shared<py::error_already_set>(std::move(e));
      return 1;
    }
  }
};

// The options of one curve, with the arrays and functions they hold.
struct CurveOptions {
  lib::curve_options o;
  Arg<Reals> sizes;
  Arg<RealTable> metrics;
  Arg<Ids> keep;
  // Set only when size is callable. The callback in o.size_at shares the same object, so an
  // exception kept during meshing can be found here afterwards.
  std::shared_ptr<PythonSizes> function;
};

// One vector per option, each filled by per_curve with one entry per curve; index c in every
// vector belongs to curve c.
struct OptionValues {
  std::vector<py::object> size, metrics, chordal_error, angular_error, relative_sag, min_size,
      max_size, gradation, feature_angle, keep, nefs_min, nefs_max, even;
};

// Converts the Python values of curve c into library options. The converted arrays are kept in out
// next to the options, so out has to live as long as the options are in use.
void read_options(OptionValues const& v, std::size_t c, CurveOptions& out) {
  lib::curve_options& o = out.o;
  py::handle size = v.size[c];
  if (!size.is_none()) {
    // The size takes one of three routes: a callable becomes size_at, a single number becomes
    // size, and anything else is read as a vector of sizes. None sets nothing and leaves the
    // library's default.
    if (PyCallable_Check(size.ptr())) {
      out.function = std::make_shared<PythonSizes>();
      out.function->f = py::reinterpret_borrow<py::object>(size);
      std::shared_ptr<PythonSizes> f = out.function;
      // The callback captures a shared_ptr rather than the Python object. Copies of the options
      // therefore call the same PythonSizes, and copying them touches no Python reference count,
      // which would need the GIL.
      o.size_at = [f](RealTable const& p, Reals& h) { return (*f)(p, h); };
    } else if (is_scalar(size)) {
      o.size = no_limit(as_real(size, "size"));
    } else {
      out.sizes = real_vector(size, "size");
      o.sizes = out.sizes.value;
    }
  }
  if (!v.metrics[c].is_none()) {
    out.metrics = real_table(v.metrics[c], "metrics", "(n, 3) or (n, 6)");
    o.metrics = out.metrics.value;
  }
  o.chordal_error = as_real(v.chordal_error[c], "chordal_error");
  o.angular_error = as_real(v.angular_error[c], "angular_error") * kDegree;
  o.relative_sag = as_real(v.relative_sag[c], "relative_sag");
  o.min_size = as_real(v.min_size[c], "min_size");
  o.max_size = no_limit(as_real(v.max_size[c], "max_size"));
  // None is skipped here, as for feature_angle and keep, so the default held by curve_options
  // stays in force.
  if (!v.gradation[c].is_none()) o.gradation = as_real(v.gradation[c], "gradation");
  if (!v.feature_angle[c].is_none())
    o.feature_angle = as_real(v.feature_angle[c], "feature_angle") * kDegree;
  if (!v.keep[c].is_none()) {
    out.keep = id_vector(v.keep[c], "keep");
    o.keep = out.keep.value;
  }
  o.nefs_min = as_uint(v.nefs_min[c], "nefs_min");
  // Unlike the options above, None is not skipped but handed to as_count_limit, and None is the
  // default that mesh_network supplies.
  o.nefs_max = as_count_limit(v.nefs_max[c], "nefs_max");
  o.even = v.even[c].cast<bool>();
}

// A curve as the network reads it: its points and kind.
struct CurveInput {
  Arg<RealTable> points;
  lib::curve c;
};

// Fills the points and the shape of one curve. The indices in out.c stay unset, because they
// depend on where mesh_network places the points in the common table. Any object that is an
// instance of either class passes, subclasses included.
void read_curve(py::handle obj, std::size_t k, CurveInput& out) {
  py::module_ filum = py::module_::import("filum");
  py::object polyline = filum.attr("Polyline"), spline = filum.attr("Spline");
  std::string const at = "curves[" + std::to_string(k) + "]";
  if (!py::isinstance(obj, polyline) && !py::isinstance(obj, spline))
    throw py::type_error(at + ": expected a filum.Polyline or filum.Spline, got " +
                         std::string(py::str(obj.get_type().attr("__name__"))));
  out.points = real_table(obj.attr("points"), "points", "(n, dim)");
  out.c.closed = obj.attr("closed").cast<bool>();
  if (py::isinstance(obj, spline)) {
    // Any kind other than "c2" is read as spline_c1, and any ends other than "tangent" as free. A
    // polyline skips this block and keeps the defaults of lib::curve.
    out.c.kind = obj.attr("kind").cast<std::string>() == "c2" ? lib::curve_kind::spline_c2
                                                              : lib::curve_kind::spline_c1;
    out.c.ends = obj.attr("ends").cast<std::string>() == "tangent" ? lib::spline_ends::tangent
                                                                   : lib::spline_ends::free;
  }
}

std::string end_name(unsigned end) {
  // Ends are numbered two per curve, 2k for the first end of curve k and 2k + 1 for its last. End
  // 5 gives 5 / 2 = 2 and is odd, so it reads "curve 2 (last end)".
  return "curve " + std::to_string(end / 2) + (end % 2 ? " (last end)" : " (first end)");
}

// The words of a status of `function` in the status table, "" when it has
// no row.
std::string status_words(char const* function, int status, char const** argument = nullptr) {
  for (Variant const& form : forms_of(function))
    for (Reason const& r : form.reasons)
      if (r.status == status) {
        // Written only when a row matches, so the caller's initial value of argument serves as the
        // fallback. The first matching row wins.
        if (argument != nullptr) *argument = r.argument;
        return r.text;
      }
  return "";
}

// Turns a library status into a Python exception and never returns. Status -199 becomes a
// MemoryError, every other status a filum.Error that carries the status.
[[noreturn]] void raise_network(int status, lib::network_problem const& p) {
  if (status == -199) {
    PyErr_SetString(PyExc_MemoryError, "mesh_network: storage could not be had (status -199)");
    throw py::error_already_set();
  }
  std::string const curve = "curves[" + std::to_string(p.curve) + "]";
  std::string m = "mesh_network: ";
  char const* argument = "curves";
  // The network's own table is asked first. A status with no row there is taken to be about an
  // option of one curve and is looked up again under mesh_curve below.
  std::string const words = status_words("mesh_network", status, &argument);
  // Tested before the general case, which would find words for this status too but would leave out
  // which curve is meant.
  if (status == -2) {
    m += curve + ": " + words;
  } else if (status == lib::network_near_miss_status) {
    std::ostringstream gap;
    // Three significant digits: a gap of 0.0012345 is printed as 0.00123.
    gap.precision(3);
    gap << p.distance;
    m += std::string(argument) + ": " + end_name(p.end_a) + " and " + end_name(p.end_b) + ", " +
         gap.str() + " apart: " + words;
  } else if (!words.empty()) {
    m += std::string(argument) + ": " + words;
  } else {
    // A curve's option: the curve front end's words, for the curve named.
    char const* option = lib::curve_status_name(status);
    // option starts as the name from curve_status_name and is replaced by the table's argument
    // when mesh_curve has a row for the status. Without a row the message just says "rejected".
    std::string const why = status_words("mesh_curve", status, &option);
    m += std::string(option) + " of " + curve + ": " + (why.empty() ? "rejected" : why);
  }
  m += " (status " + std::to_string(status) + ")";
  raise_error(m, status);
}

// The data behind a Python NetworkCurve. nodes, params and sizes run in parallel with n entries,
// and edges has n - 1 rows; nodes and edges hold rows of the network's points, not positions
// within the curve.
struct CurveResult {
  py::array nodes, params, sizes, edges;
  bool closed = false;
  py::object report;
};

// The data behind a Python NetworkMesh. There are two levels of index: curve_vertices holds
// positions in vertices, and vertices holds rows of points. The first node of curve c is thus
// found through vertices[curve_vertices[c, 0]].
struct NetworkResult {
  py::array points, vertices, vertex_sizes, curve_vertices;
  py::list curves;
  py::object report;
};

// Copies the report into a SimpleNamespace, with max_turning converted to degrees. A negative
// self_intersections count becomes None, which keeps it apart from a count of 0.
py::object curve_report(lib::curve_report const& r) {
  py::object ns = py::module_::import("types").attr("SimpleNamespace");
  return ns(py::arg("elements") = r.elements, py::arg("max_deviation") = r.max_deviation,
            py::arg("max_turning") = r.max_turning / kDegree,
            py::arg("size_ratio") = py::make_tuple(r.min_size_ratio, r.max_size_ratio),
            py::arg("neighbour_ratio") = r.neighbour_ratio,
            py::arg("self_intersections") =
                r.self_intersections < 0 ? py::object(py::none()) : py::int_(r.self_intersections));
}

py::object network_report(lib::network_report const& r) {
  // Both stay None when crossings were not measured. When they were measured and none was found,
  // the arrays have shapes (0, 4) and (0, 2), so a caller can tell "none found" from "not
  // checked".
  py::object crossings = py::none(), at = py::none();
  if (r.crossings_measured) {
    std::size_t const k = r.crossings.size();
    py::array_t<unsigned int> c({k, static_cast<std::size_t>(4)});
    py::array_t<double> p({k, static_cast<std::size_t>(2)});
    // The unchecked views skip bounds checks on each access; j stays below k, the row count of
    // both arrays.
    auto C = c.mutable_unchecked<2>();
    auto P = p.mutable_unchecked<2>();
    for (std::size_t j = 0; j < k; ++j) {
      lib::network_crossing const& x = r.crossings[j];
      C(j, 0) = x.curve_a;
      C(j, 1) = x.edge_a;
      C(j, 2) = x.curve_b;
      C(j, 3) = x.edge_b;
      P(j, 0) = x.x;
      P(j, 1) = x.y;
    }
    crossings = c;
    at = p;
  }
  py::object ns = py::module_::import("types").attr("SimpleNamespace");
  return ns(py::arg("vertices") = r.vertices, py::arg("elements") = r.elements,
            py::arg("max_deviation") = r.max_deviation,
            py::arg("size_ratio") = py::make_tuple(r.min_size_ratio, r.max_size_ratio),
            py::arg("neighbour_ratio") = r.neighbour_ratio, py::arg("crossings") = crossings,
            py::arg("crossing_points") = at);
}

// The result with each node once: the nodes the network uses, numbered in
// order of first use.
NetworkResult to_python(RealTable const& pos, lib::network_mesh const& m) {
  // pos holds one column per node, so rows() is the dimension. m.nodes lists the nodes of all
  // curves one after the other, and a node shared by curves occurs more than once.
  std::size_t const dim = pos.rows(), entries = m.nodes.size();
  constexpr unsigned int kUnused = std::numeric_limits<unsigned int>::max();
  // Maps a column of pos to its row in the returned points, while order maps back. With m.nodes 7,
  // 9, 4, 4, 8, 7, order becomes 7, 9, 4, 8, and the list is renumbered 0, 1, 2, 2, 3, 0.
  std::vector<unsigned int> number(pos.cols(), kUnused);
  std::vector<unsigned int> order;
  order.reserve(entries);
  for (unsigned int g : m.nodes)
    if (number[g] == kUnused) {
      number[g] = static_cast<unsigned int>(order.size());
      order.push_back(g);
    }
  NetworkResult out;
  // Python gets one row per node, so the loop below transposes as it copies.
  py::array_t<double> points({order.size(), dim});
  auto P = points.mutable_unchecked<2>();
  for (std::size_t j = 0; j < order.size(); ++j)
    for (std::size_t i = 0; i < dim; ++i) P(j, i) = pos(i, order[j]);
  out.points = points;
  std::size_t const vertex_count = m.vertices.size();
  py::array_t<unsigned int> vertices(vertex_count);
  py::array_t<double> vertex_sizes(vertex_count);
  for (std::size_t v = 0; v < vertex_count; ++v) {
    // Relies on each vertex node also occurring in m.nodes; otherwise its number would still be
    // kUnused.
    vertices.mutable_at(v) = number[m.vertices[v]];
    vertex_sizes.mutable_at(v) = m.vertex_sizes[v];
  }
  out.vertices = vertices;
  out.vertex_sizes = vertex_sizes;
  // offsets has one entry more than there are curves: curve c owns the entries from offsets[c] up
  // to, but not including, offsets[c + 1].
  std::size_t const count = m.offsets.size() - 1;
  py::array_t<unsigned int> curve_vertices({count, static_cast<std::size_t>(2)});
  for (std::size_t c = 0; c < count; ++c) {
    curve_vertices.mutable_at(c, 0) = m.curve_vertices[2 * c];
    curve_vertices.mutable_at(c, 1) = m.curve_vertices[2 * c + 1];
    std::size_t const a = m.offsets[c], b = m.offsets[c + 1], n = b - a;
    // Needs at least one node in the curve, since n - 1 is unsigned and would wrap around at 0.
    py::array_t<unsigned int> nodes(n), edges({n - 1, static_cast<std::size_t>(2)});
    py::array_t<double> params(n), sizes(n);
    for (std::size_t j = 0; j < n; ++j) {
      nodes.mutable_at(j) = number[m.nodes[a + j]];
      params.mutable_at(j) = m.params[a + j];
      sizes.mutable_at(j) = m.sizes[a + j];
      if (j + 1 < n) {
        // Edges join consecutive entries only. No edge is added from the last entry back to the
        // first, for closed curves either.
        edges.mutable_at(j, 0) = number[m.nodes[a + j]];
        edges.mutable_at(j, 1) = number[m.nodes[a + j + 1]];
      }
    }
    CurveResult r;
    r.nodes = nodes;
    r.params = params;
    r.sizes = sizes;
    r.edges = edges;
    r.closed = m.closed[c] != 0;
    r.report = curve_report(m.reports[c]);
    // Moves the result into a new Python NetworkCurve, which works because register_network has
    // registered the class by then.
    out.curves.append(py::cast(std::move(r)));
  }
  out.curve_vertices = curve_vertices;
  out.report = network_report(m.report);
  return out;
}

NetworkResult mesh_network(py::handle curves, py::handle size, py::handle vertices,
                           py::handle threads, py::handle tolerance, py::handle near_distance,
                           py::kwargs kwargs) {
  if (!py::isinstance<py::sequence>(curves) || py::isinstance<py::str>(curves))
    throw py::type_error("curves: expected a sequence of filum.Polyline or filum.Spline");
  py::sequence list = py::reinterpret_borrow<py::sequence>(curves);
  // The steps below keep to an order: all curves and options are read while the GIL is held, the
  // library runs without it, and errors and results are turned into Python objects once it is held
  // again.
  std::size_t const count = list.size();
  if (count == 0) raise_network(-3, {});

  // Every curve's points, one after the other, in one coordinates table.
  std::vector<CurveInput> inputs(count);
  std::size_t total = 0;
  for (std::size_t k = 0; k < count; ++k) {
    read_curve(list[k], k, inputs[k]);
    std::size_t const dim = inputs[k].points.value.rows();
    if (dim != inputs[0].points.value.rows())
      raise_error("mesh_network: curves[" + std::to_string(k) + "] is " + std::to_string(dim) +
                      "D and curves[0] " + std::to_string(inputs[0].points.value.rows()) +
                      "D: the curves of a network, and so its vertices, have one dimension",
                  -2);
    total += inputs[k].points.value.cols();
  }
  // Node indices are unsigned int, so a larger total could not be numbered; it is reported as a
  // storage failure.
  if (total > std::numeric_limits<unsigned int>::max()) raise_network(-199, {});
  std::size_t const dim = inputs[0].points.value.rows();
  RealTable pos(dim, total);
  // A table that did not get the size asked for is treated as a failed allocation.
  if (pos.cols() != total) raise_network(-199, {});
  std::size_t next = 0;
  std::vector<lib::curve> cs(count);
  for (std::size_t k = 0; k < count; ++k) {
    RealTable const& p = inputs[k].points.value;
    cs[k] = inputs[k].c;
    // Each curve gets its own run of columns, even where its ends coincide with another curve's.
    // Curves of 3 and 2 points get the indices 0, 1, 2 and 3, 4; shared vertices are left to the
    // library to find.
    cs[k].indices = Ids(p.cols());
    for (std::size_t j = 0; j < p.cols(); ++j, ++next) {
      cs[k].indices[j] = static_cast<unsigned int>(next);
      for (std::size_t i = 0; i < dim; ++i) pos(i, next) = p(i, j);
    }
  }

  // Options: the keywords of filum.mesh, each one value or one per curve.
  for (auto item : kwargs) {
    // Names are checked before any value is read, so a misspelled option raises a TypeError
    // instead of being silently ignored.
    std::string const key = py::str(item.first);
    bool known = false;
    for (char const* name : kOptionNames) known = known || key == name;
    if (!known)
      throw py::type_error("mesh_network() got an unexpected keyword argument '" + key + "'");
  }
  // Takes the keyword if it was given and the fallback otherwise, then spreads it over the curves.
  // Only metrics and keep pass true for sequence_valued, as their own values are sequences.
  auto option = [&](char const* name, py::object fallback, bool sequence_valued = false) {
    py::object v =
        kwargs.contains(name) ? py::reinterpret_borrow<py::object>(kwargs[name]) : fallback;
    return per_curve(v, count, name, sequence_valued);
  };
  OptionValues v;
  v.size = per_curve(size, count, "size", false);
  v.metrics = option("metrics", py::none(), true);
  v.chordal_error = option("chordal_error", py::float_(0.0));
  v.angular_error = option("angular_error", py::float_(0.0));
  v.relative_sag = option("relative_sag", py::float_(0.0));
  v.min_size = option("min_size", py::float_(0.0));
  // Infinity here becomes DBL_MAX in read_options.
  v.max_size = option("max_size", py::float_(std::numeric_limits<double>::infinity()));
  v.gradation = option("gradation", py::none());
  v.feature_angle = option("feature_angle", py::none());
  v.keep = option("keep", py::none(), true);
  v.nefs_min = option("nefs_min", py::int_(1));
  v.nefs_max = option("nefs_max", py::none());
  v.even = option("even", py::bool_(false));
  // options owns the converted arrays and any exceptions kept by size functions, so it must
  // outlive the library call. plain repeats the bare options as the contiguous array the call
  // takes.
  std::vector<CurveOptions> options(count);
  std::vector<lib::curve_options> plain(count);
  for (std::size_t k = 0; k < count; ++k) {
    read_options(v, k, options[k]);
    plain[k] = options[k].o;
  }

  lib::network_options network;
  // Each of these settings is written only when given; None keeps the default of network_options.
  if (!threads.is_none()) network.threads = as_uint(threads, "threads");
  if (!tolerance.is_none()) network.tolerance = as_real(tolerance, "tolerance");
  if (!near_distance.is_none()) network.near_distance = as_real(near_distance, "near_distance");
  Arg<IdTable> ids;
  if (!vertices.is_none()) {
    // The table is transposed like the points: the (len(curves), 2) array arrives with 2 rows and
    // one column per curve, which the check below relies on.
    ids = id_table(vertices, "vertices", "(len(curves), 2)");
    if (ids.value.rows() != 2 || ids.value.cols() != count)
      raise_error("mesh_network: vertices: expected a (len(curves), 2) array of vertex ids", -6);
    // Stored in the end order that end_name decodes. [[0, 1], [1, 2]] becomes 0, 1, 1, 2, so the
    // last end of curve 0 and the first end of curve 1 carry the same id.
    network.vertex_ids = Ids(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
      network.vertex_ids[2 * k] = ids.value(0, k);
      network.vertex_ids[2 * k + 1] = ids.value(1, k);
    }
  }

  lib::network_mesh result;
  lib::network_problem problem;
  int status;
  {
    // Size functions take the GIL again in whichever thread calls them; if this thread kept it, a
    // worker thread would wait for it forever. The inner block ends before any Python object is
    // touched again.
    py::gil_scoped_release release;
    status =
        lib::mesh_network(pos, cs.data(), count, plain.data(), count, network, result, &problem);
  }
  // Checked before the status, so the user sees the exception of their own function rather than
  // the library's code for the failed call. If several curves' functions raised, the one with the
  // lowest index is thrown.
  for (CurveOptions const& o : options)
    if (o.function && o.function->error) throw *o.function->error;
  // Reached when a size function raised nothing but its result was not usable, for instance
  // because it had the wrong length. The general message would not say that the function is at
  // fault.
  if (status == lib::curve_option_status(4) && options[problem.curve].function)
    raise_error("mesh_network: size of curves[" + std::to_string(problem.curve) +
                    "]: the size function must return one size > 0 per point (status -304)",
                status);
  if (status != 0) raise_network(status, problem);
  // pos is read again here because the node indices in result refer to its columns as they stand
  // after the call.
  return to_python(pos, result);
}

char const* const kMeshNetworkDoc =
    R"(mesh_network(curves, size=None, *, vertices=None, threads=None, tolerance=None, near_distance=None, **options) -> NetworkMesh

Meshes curves as one network: curves whose ends coincide share one vertex
node, each vertex takes the smallest size its curves ask for there, and each
curve is meshed with that size at its ends, so edges agree across vertices.

Parameters
----------
curves : sequence of Polyline or Spline
    All 2D or all 3D.
size : None, float, array, callable, or a list with one of those per curve
    As for filum.mesh; a list or tuple gives one value per curve.
vertices : (len(curves), 2) int array, optional
    Vertex ids of each curve's first and last end: ends with one id are one
    vertex whatever their distance. None: ends within `tolerance` are one.
threads : int, optional
    Curves meshed at once (None: 1). The result is the same for any count.
tolerance : float, optional
    Ends at most this far apart are one vertex (None: 1e-9 times the
    network's extent).
near_distance : float, optional
    Ends of different vertices closer than this are rejected as curves that
    nearly meet (None: 1000 times the tolerance; 0: no check).
**options
    The keywords of filum.mesh (metrics, chordal_error, angular_error,
    relative_sag, min_size, max_size, gradation, feature_angle, keep,
    nefs_min, nefs_max, even), each one value for all curves or a list with
    one per curve.

Returns
-------
NetworkMesh
    ``points`` (m, dim), each node once; ``curves``, one NetworkCurve per
    curve whose ``nodes`` and ``edges`` index ``points``; ``vertices`` (rows
    of ``points``), ``vertex_sizes``, ``curve_vertices`` (len(curves), 2);
    ``report`` with ``vertices``, ``elements``, ``max_deviation``,
    ``size_ratio``, ``neighbour_ratio`` and, in 2D, ``crossings``
    ((k, 4) uint32 rows curve_a, edge_a, curve_b, edge_b) and
    ``crossing_points`` ((k, 2)); both None in 3D.

Raises
------
filum.Error
    A rejected argument, named in the message (``.status`` the library's
    code): an empty list, a curve (by its index), an option of a curve,
    vertices, or two ends that nearly meet (which, and how far apart).
TypeError
    An entry of curves that is not a Polyline or Spline, or an unknown keyword.
MemoryError
    Storage could not be had, or the node count cannot be represented.
)";

// The network as a meshio.Mesh: every curve's edges as one block of
// "line" cells, the curve of each edge as cell data, the target size of
// each node as point data; meshio writes it in any of its formats.
py::object to_meshio(NetworkResult const& r) {
  // Both modules are imported on call, so meshio is needed only by those who use this method.
  py::module_ np = py::module_::import("numpy");
  py::object meshio = py::module_::import("meshio");
  py::list edges, curve_of_edge;
  // Starts uninitialised and is filled curve by curve below. points holds only nodes taken from
  // the curves' node lists, so the rows get their values there; at a node shared by curves, the
  // last curve's size stands.
  py::array_t<double> sizes(r.points.shape(0));
  for (std::size_t c = 0; c < r.curves.size(); ++c) {
    CurveResult const& curve = r.curves[c].cast<CurveResult const&>();
    edges.append(curve.edges);
    // One curve number per edge: curve 2 with 3 edges adds 2, 2, 2. The pieces are joined in the
    // same order as the edges, so the two stay aligned.
    curve_of_edge.append(np.attr("full")(curve.edges.shape(0), c, "dtype"_a = "int32"));
    auto nodes = py::array_t<unsigned int>::ensure(curve.nodes);
    auto h = py::array_t<double>::ensure(curve.sizes);
    for (py::ssize_t j = 0; j < nodes.size(); ++j) sizes.mutable_at(nodes.at(j)) = h.at(j);
  }
  py::list cells;
  cells.append(py::make_tuple("line", np.attr("concatenate")(edges)));
  py::dict point_data, cell_data;
  point_data["size"] = sizes;
  // meshio expects cell data as a list with one array per cell block; there is a single "line"
  // block, so the list has one entry.
  py::list per_block;
  per_block.append(np.attr("concatenate")(curve_of_edge));
  cell_data["curve"] = per_block;
  return meshio.attr("Mesh")(r.points, cells, "point_data"_a = point_data,
                             "cell_data"_a = cell_data);
}

// Results are made by mesh_network only; a call of the class says so,
// naming the keywords it was given rather than printing the arguments.
template <class T>
T not_constructible(char const* name, py::args const& args, py::kwargs const& kwargs) {
  // Always throws; the return type T is there only so that py::init can take it as a factory.
  // NetworkMesh(points=a) ends in "(got 'points')". When both kinds of argument are given, only
  // the keywords are named.
  std::string m = std::string(name) + "() takes no arguments: it is made by filum.mesh_network";
  if (!kwargs.empty()) {
    m += " (got";
    for (auto item : kwargs) m += " '" + std::string(py::str(item.first)) + "'";
    m += ")";
  } else if (!args.empty()) {
    m += " (got " + std::to_string(args.size()) + " positional arguments)";
  }
  throw py::type_error(m);
}

}  // namespace

// Registers the two result classes with constructors that reject every call, then the function
// that makes them. The fields are read-only attributes, though the arrays they refer to are
// ordinary NumPy arrays.
void register_network(py::module_& m) {
  py::class_<CurveResult>(m, "NetworkCurve", "One curve of a NetworkMesh.")
      .def(py::init([](py::args a, py::kwargs k) {
        return not_constructible<CurveResult>("NetworkCurve", a, k);
      }))
      .def_readonly("nodes", &CurveResult::nodes,
                    "(n,) uint32 rows of the network's points, in order.")
      .def_readonly("params", &CurveResult::params,
                    "(n,) curve parameter (chord length) of each node.")
      .def_readonly("sizes", &CurveResult::sizes, "(n,) target size at each node.")
      .def_readonly("edges", &CurveResult::edges, "(n - 1, 2) uint32 rows of the network's points.")
      .def_readonly("closed", &CurveResult::closed)
      .def_readonly("report", &CurveResult::report,
                    "As CurveMesh.report: elements, max_deviation, max_turning, size_ratio, "
                    "neighbour_ratio, self_intersections.")
      .def("__repr__", [](CurveResult const& c) {
        return "NetworkCurve(" + std::to_string(c.nodes.shape(0)) + " nodes" +
               (c.closed ? ", closed" : "") + ")";
      });
  py::class_<NetworkResult>(m, "NetworkMesh", "The mesh of a network, made by filum.mesh_network.")
      .def(py::init([](py::args a, py::kwargs k) {
        return not_constructible<NetworkResult>("NetworkMesh", a, k);
      }))
      .def_readonly("points", &NetworkResult::points, "(m, dim) nodes, each once.")
      .def_readonly("curves", &NetworkResult::curves, "One NetworkCurve per curve, in order.")
      .def_readonly("vertices", &NetworkResult::vertices, "(v,) uint32 rows of points.")
      .def_readonly("vertex_sizes", &NetworkResult::vertex_sizes, "(v,) the size at each vertex.")
      .def_readonly("curve_vertices", &NetworkResult::curve_vertices,
                    "(len(curves), 2) uint32: the vertex of each curve's first and last end.")
      .def_readonly("report", &NetworkResult::report)
      .def("to_meshio", &to_meshio,
           "to_meshio() -> meshio.Mesh\n\nThe network as a meshio.Mesh: the edges of every curve "
           "as \"line\" cells with the curve of each edge as cell data \"curve\", the target "
           "size of each node as point data \"size\". mesh.write(\"domain.vtu\") writes it.")
      .def("__repr__", [](NetworkResult const& r) {
        return "NetworkMesh(" + std::to_string(r.points.shape(0)) + " nodes, " +
               std::to_string(r.curves.size()) + " curves, " + std::to_string(r.vertices.shape(0)) +
               " vertices)";
      });
  // Checked calls: an unknown keyword or too many arguments are named
  // without printing the arrays passed.
  Parameters p;
  // These names and their order must match the parameters of mesh_network below; the first two,
  // curves and size, are the ones that may be given by position.
  p.names = {"curves", "size", "vertices", "threads", "tolerance", "near_distance"};
  p.positional = 2;
  p.keyword_only = true;
  // The per-curve options have no parameters of their own and arrive in kwargs. A new option needs
  // an entry in kOptionNames, a vector in OptionValues, a line in read_options and a call of
  // option in mesh_network.
  for (char const* name : kOptionNames) p.names.push_back(name);
  py::object impl = py::cpp_function(
      &mesh_network, py::name("mesh_network"), py::arg("curves"), py::arg("size") = py::none(),
      py::kw_only(), py::arg("vertices") = py::none(), py::arg("threads") = py::none(),
      py::arg("tolerance") = py::none(), py::arg("near_distance") = py::none());
  define_checked(m, "mesh_network", impl, p, kMeshNetworkDoc);
}

}  // namespace filum_python
