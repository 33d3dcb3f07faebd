// Distribution laws: filum.Uniform, filum.Geometric, filum.Tanh, filum.Bump
// and filum.Cosine, the straight and circular curves filum.Segment and
// filum.Arc, the solved quantities filum.LawReport, and filum.distribute.
#include <filum_laws.h>

#include <cmath>
#include <string>

#include "binding.h"
#include "curve_result.h"
#include "laws.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Radians per degree, used by arc_radians for angles other than a full turn.
constexpr double kDegree = 3.14159265358979323846 / 180;

// The reasons of the law statuses, in the caller's words; the geometric
// arguments of each function come first.
std::vector<Reason> law_reasons(std::vector<Reason> own) {
  // The fields' words are the curve front end's rows of the status table.
  for (Variant const& form : forms_of("mesh_curve"))
    for (Reason const& r : form.reasons)
      if (r.status <= lib::law_bad_first && r.status >= lib::law_too_many_cells) own.push_back(r);
  // The loop above copies the table rows whose status lies between law_bad_first and
  // law_too_many_cells; statuses run downwards, so the first is the upper bound. This row is added
  // by hand, and every table built through law_reasons carries it.
  own.push_back({-199, "law", "needs more working storage than could be had"});
  return own;
}

Function const kDistribute{
    "distribute",
    R"(distribute(length, law) -> (abscissae, report)

The nodes of a distribution law along a length: the abscissae
0 = x0 < x1 < ... < xn = length, and the solved quantities.

Parameters
----------
length : float
    Positive and finite.
law : filum.Uniform, filum.Geometric, filum.Tanh, filum.Bump or filum.Cosine

Returns
-------
abscissae : (n + 1,) float64 array
report : filum.LawReport
    The cell count, ratio and end cells the law solved to.
)",
    {{"", law_reasons({{-1, "length", "is not a positive finite number"}})}}};

// The order of the two forms is a contract: mesh_law_curve passes 0 for a Segment and 1 for an Arc
// as the index. The docstring is empty because this constant serves check here and is not passed
// to def.
Function const kLawCurve{
    "mesh",
    "",
    {{"Segment", law_reasons({{-2, "a", "has a coordinate that is not finite"},
                              {-3, "b", "has a coordinate that is not finite, or equals a"}})},
     {"Arc", law_reasons({{-2, "center", "has a coordinate that is not finite"},
                          {-3, "start", "is not finite, or lies on the centre (or the axis)"},
                          {-4, "angle", "is 0, not finite, or beyond a full turn (360 degrees)"},
                          {-5, "axis", "is 0 or not finite"}})}}};

// Used while a law is being constructed, before any library call: count_of, optional_real and the
// constructors pass it a library status to get the same wording that meshing would give.
Function const kLawArguments{"law", "", {{"", law_reasons({})}}};

// A count given by the caller: None is "not given"; 0 and counts beyond the
// largest law count are refused here, since the library reads 0 as "not
// given" and takes an unsigned int.
unsigned count_of(py::handle obj) {
  if (obj.is_none()) return 0;
  // Accepts whatever Python treats as an integer, such as a NumPy integer, and refuses 3.0 instead
  // of truncating it.
  PyObject* index = PyNumber_Index(obj.ptr());
  if (index == nullptr) {
    // The pending Python error has to be cleared before another exception is thrown in its place.
    PyErr_Clear();
    throw py::type_error("count: expected an integer");
  }
  // PyNumber_Index returns a new reference, so it is taken over without a further increment;
  // borrowing it would leak the object.
  py::int_ value = py::reinterpret_steal<py::int_>(index);
  // Compared as Python integers, before narrowing, so -1 or 2**40 gets the law's own message and
  // the cast below cannot overflow. The upper limit also leaves room for count + 1 nodes in an
  // unsigned int.
  if (value < py::int_(1) || value > py::int_(4294967294LL))
    check(lib::law_bad_count, kLawArguments);
  return value.cast<unsigned>();
}

// A real given by the caller for a field whose 0 means "not given": an
// explicit 0 is refused with the field's status.
double optional_real(py::handle obj, char const* name, int status) {
  if (obj.is_none()) return 0;
  double const v = as_real(obj, name);
  // Zero of either sign is caught here; other values are returned as as_real gave them.
  if (v == 0) check(status, kLawArguments);
  return v;
}

// The inverse of count_of and optional_real: a stored 0 reads back as None. Uniform(count=10)
// therefore shows size None.
py::object none_or(double v) { return v == 0 ? py::none() : py::object(py::float_(v)); }
py::object none_or(unsigned v) { return v == 0 ? py::none() : py::object(py::int_(v)); }

// Python's repr keeps enough digits to restore the value, where std::to_string has six decimals
// and would print 1e-8 as 0.000000.
std::string real_text(double v) { return py::repr(py::float_(v)).cast<std::string>(); }

}  // namespace

// Returns a reference into the C++ object that the Python law holds, so the caller must keep that
// Python object alive while using it. Testing against the base class Law accepts each of the
// derived laws and lets the error name them.
lib::distribution_law const& law_of(py::handle law) {
  if (!py::isinstance<Law>(law))
    throw py::type_error(
        "law: expected filum.Uniform, filum.Geometric, filum.Tanh, filum.Bump or filum.Cosine");
  return law.cast<Law const&>().law;
}

void check_law(int status, std::size_t curve_form) { check(status, kLawCurve, curve_form); }

// Zero cells stands for "no law was solved" and becomes None, so callers can tell that case from a
// real report.
py::object law_report_object(lib::law_report const& r) {
  return r.cells == 0 ? py::object(py::none()) : py::cast(LawReport{r});
}

// entries counts the nodes along the chain with the closing repeat, nodes counts distinct ones.
// Open, 4 and 4 give (0, 1), (1, 2), (2, 3); closed, 5 and 4 add (3, 0), since 4 % 4 is 0. entries
// must be at least 1, because entries - 1 is unsigned.
py::array_t<unsigned int> chain_edges(std::size_t entries, std::size_t nodes) {
  py::array_t<unsigned int> edges({entries - 1, static_cast<std::size_t>(2)});
  auto E = edges.mutable_unchecked<2>();
  for (std::size_t e = 0; e + 1 < entries; ++e) {
    E(e, 0) = static_cast<unsigned int>(e);
    E(e, 1) = static_cast<unsigned int>((e + 1) % nodes);
  }
  return edges;
}

bool is_law_curve(py::handle curve) {
  return py::isinstance<Segment>(curve) || py::isinstance<Arc>(curve);
}

namespace {

// N must equal the dim stored with the curve, which is how mesh_law_curve chooses between 2 and 3.
template <int N>
tavix::vector_fixed<double, N> fixed_point(py::array_t<double> const& a) {
  tavix::vector_fixed<double, N> p;
  for (int k = 0; k < N; ++k) p[k] = a.at(k);
  return p;
}

// The report of a line of new nodes on a segment or an arc, measured on it:
// an arc's edges are its chords, which leave the circle by the sagitta
// r (1 - cos(a / 2)) of the angle a each turns.
Report straight_or_round_report(RealTable const& pos, std::size_t nodes, Reals const& sizes,
                                double radius, lib::law_report const& law) {
  // nodes includes the repeated first node of a closed arc, so there are nodes - 1 edges. sizes
  // needs one entry per node in that count, and radius is 0 for a segment.
  Report rep;
  lib::curve_report& r = rep.r;
  r.elements = static_cast<unsigned>(nodes - 1);
  // The largest double, so the first edge replaces it whatever its ratio is.
  r.min_size_ratio = DBL_MAX;
  r.max_size_ratio = 0;
  double previous = 0;
  for (std::size_t j = 0; j + 1 < nodes; ++j) {
    double e = 0;
    for (std::size_t i = 0; i < pos.rows(); ++i) {
      // Relies on column j of pos being node j of the line, which is why mesh_law_curve starts
      // from an empty table. On a closed arc with 4 columns and 5 nodes, the last edge has j = 3
      // and wraps to column 0.
      double const d = pos(i, (j + 1) % pos.cols()) - pos(i, j);
      e += d * d;
    }
    e = std::sqrt(e);
    // An edge is compared with the mean of the sizes at its two ends, so a ratio of 1 means that
    // it has the length its nodes ask for.
    double const target = 0.5 * (sizes[j] + sizes[j + 1]);
    r.min_size_ratio = std::min(r.min_size_ratio, e / target);
    r.max_size_ratio = std::max(r.max_size_ratio, e / target);
    // Taking both quotients gives larger over smaller: lengths 1 then 1.2 and lengths 1.2 then 1
    // both count as 1.2. The first edge has no predecessor and is skipped.
    if (j > 0) r.neighbour_ratio = std::max({r.neighbour_ratio, e / previous, previous / e});
    previous = e;
    // Radius 0 marks a segment, whose turning and deviation are left as they were initialised; it
    // also keeps the division below away from zero.
    if (radius > 0) {
      // A chord e on radius r turns by 2 asin(e / (2 r)). For r = 1 and e = 1 that is pi/3, and
      // the sagitta is 1 - cos(pi/6), about 0.134. The cap at 1 matters when the chord is a
      // diameter: rounding could push the quotient just above 1, where asin gives NaN.
      double const turn = 2 * std::asin(std::min(1.0, e / (2 * radius)));
      r.max_turning = std::max(r.max_turning, turn);
      r.max_deviation = std::max(r.max_deviation, radius * (1 - std::cos(turn / 2)));
    }
  }
  // No crossing test is run: in the plane a segment, or an arc of at most one turn, does not cross
  // itself. In 3D the field is set to -1 instead of a count.
  r.self_intersections = pos.rows() == 2 ? 0 : -1;
  r.law = law;
  return rep;
}

}  // namespace

// The result is built in steps: settle the law, call the library for the segment or arc in 2D or
// 3D, then derive arc length, node sizes, edges and report from the nodes it returned. Sizes need
// the arc lengths, and the report needs the sizes and the radius, so the order is fixed.
CurveMesh mesh_law_curve(py::handle curve, py::handle law_obj, py::handle size,
                         bool other_options) {
  bool const segment = py::isinstance<Segment>(curve);
  // Index into the forms of kLawCurve, so that a failure is worded in terms of a and b or of
  // center, start, angle and axis.
  std::size_t const form = segment ? 0 : 1;
  if (other_options)
    throw py::value_error(
        "curve: a Segment or an Arc is meshed under law= (or a scalar size=) only");
  lib::distribution_law law;
  if (!law_obj.is_none()) {
    if (!size.is_none()) throw py::value_error("size: give either law= or size=, not both");
    // Copied by value, so the library works on a local law and not on the one held by the Python
    // object.
    law = law_of(law_obj);
  } else if (!size.is_none()) {
    // A scalar size is shorthand for Uniform(size=...). An explicit 0 is refused just below
    // because a 0 in this field means "not given".
    law.kind = lib::law_kind::uniform;
    law.size = as_real(size, "size");
    if (law.size == 0) check_law(lib::law_bad_size, form);
  } else {
    throw py::value_error("law: a Segment or an Arc needs law= (or a scalar size=)");
  }

  RealTable pos;
  Ids line;
  lib::law_report report;
  int status;
  // Keeps this value for a segment, which is how the report recognises a straight curve.
  double radius = 0;
  int dim;
  if (segment) {
    Segment const& s = curve.cast<Segment const&>();
    dim = s.dim;
    py::gil_scoped_release release;
    // dim selects the library's 2D or 3D overload; both write the same pos, line and report.
    status = dim == 2 ? lib::mesh_segment(pos, fixed_point<2>(s.a), fixed_point<2>(s.b), law, line,
                                          report)
                      : lib::mesh_segment(pos, fixed_point<3>(s.a), fixed_point<3>(s.b), law, line,
                                          report);
  } else {
    Arc const& a = curve.cast<Arc const&>();
    dim = a.dim;
    // Converted here because the library takes radians while Arc stores the degrees the caller
    // gave.
    double const angle = arc_radians(a);
    py::gil_scoped_release release;
    status = dim == 2 ? lib::mesh_arc(pos, fixed_point<2>(a.center), fixed_point<2>(a.start), angle,
                                      law, line, report)
                      : lib::mesh_arc(pos, fixed_point<3>(a.center), fixed_point<3>(a.start), angle,
                                      fixed_point<3>(a.axis), law, line, report);
  }
  check_law(status, form);

  // Each node once; a full turn ends on its first node, which its last
  // edge reaches.
  bool const closed = line.size() > 1 && line[line.size() - 1] == line[0];
  std::size_t const entries = line.size();
  // A full turn in 8 cells gives 9 entries along the line and 8 distinct nodes. The returned
  // arrays have m rows, while the length and size steps work on all the entries.
  std::size_t const m = closed ? entries - 1 : entries;
  py::array_t<double> points({m, static_cast<std::size_t>(dim)});
  py::array_t<double> params(m), node_sizes(m);
  auto P = points.mutable_unchecked<2>();
  auto T = params.mutable_unchecked<1>();
  auto H = node_sizes.mutable_unchecked<1>();
  // Arc length from the start, the curve's parameter: summed chords on a
  // segment, the radius times the angle turned on an arc.
  Reals sizes(entries);
  // Has a place for the closing entry too, so a closed arc keeps its total length and the size of
  // its last cell can be found.
  std::vector<double> s(entries, 0.0);
  // Transposes as it copies: pos has a column per node, the returned array a row. Going through
  // line puts the nodes in curve order.
  for (std::size_t j = 0; j < m; ++j)
    for (int i = 0; i < dim; ++i) P(j, i) = pos(static_cast<std::size_t>(i), line[j]);
  if (segment) {
    // On a straight line the distance from the first node is the arc length, so each value is
    // measured directly from that node and rounding does not build up along the chain.
    for (std::size_t j = 1; j < entries; ++j) {
      double d = 0;
      for (int i = 0; i < dim; ++i) {
        double const e = pos(static_cast<std::size_t>(i), line[j]) - pos(static_cast<std::size_t>(i), line[0]);
        d += e * e;
      }
      s[j] = std::sqrt(d);
    }
  } else {
    // The circle's radius: the start's distance from the centre (in 3D
    // from the axis line); the arc length from the chords' angles.
    Arc const& a = curve.cast<Arc const&>();
    // Collects the squared distance from the centre, the squared length of the axis and the
    // projection on it. Dividing by kk means the axis need not have unit length: v = (3, 0, 4)
    // with axis (0, 0, 2) gives 25 - 64/4 = 9, hence radius 3.
    double r2 = 0, kk = 0, along = 0;
    for (int i = 0; i < dim; ++i) {
      double const v = a.start.at(i) - a.center.at(i);
      r2 += v * v;
      if (dim == 3) {
        kk += a.axis.at(i) * a.axis.at(i);
        along += v * a.axis.at(i);
      }
    }
    // Rounding can make the difference slightly negative, and the clamp keeps sqrt from returning
    // NaN. kk is not 0 here, since check_law has already refused a zero axis.
    radius = std::sqrt(dim == 3 ? std::max(0.0, r2 - along * along / kk) : r2);
    // Lengths are added edge by edge, unlike on the segment: past half a turn the distance from
    // the first node shrinks again and no longer tells how far the arc has gone.
    for (std::size_t j = 1; j < entries; ++j) {
      double d = 0;
      for (int i = 0; i < dim; ++i) {
        double const e = pos(static_cast<std::size_t>(i), line[j]) - pos(static_cast<std::size_t>(i), line[j - 1]);
        d += e * e;
      }
      s[j] = s[j - 1] + 2 * radius * std::asin(std::min(1.0, std::sqrt(d) / (2 * radius)));
    }
  }
  // A node's size is the mean of the cells on its two sides; an end of the chain has one cell and
  // takes its length. Cells 1, 2, 4 give sizes 1, 1.5, 3, 4. At least two entries are needed,
  // because the first node reads s[1].
  for (std::size_t j = 0; j < entries; ++j) {
    double const before = j > 0 ? s[j] - s[j - 1] : s[1] - s[0];
    double const after = j + 1 < entries ? s[j + 1] - s[j] : before;
    sizes[j] = 0.5 * (before + after);
  }
  // Stops at m, so on a closed arc the repeated node and its parameter, the full length, are left
  // out. A unit circle in 4 cells gets 0, pi/2, pi and 3 pi/2.
  for (std::size_t j = 0; j < m; ++j) {
    T(j) = s[j];
    H(j) = sizes[j];
  }
  CurveMesh out;
  out.points = points;
  out.params = params;
  out.sizes = node_sizes;
  out.edges = chain_edges(entries, m);
  out.closed = closed;
  // Takes entries and the full sizes, not the shortened arrays, so the closing edge is measured as
  // well.
  out.report = straight_or_round_report(pos, entries, sizes, radius, report);
  return out;
}

void register_laws(py::module_& m) {
  // Registered first because pybind11 must know a base before the classes derived from it. It has
  // no constructor, so Python code cannot create one directly.
  py::class_<Law>(m, "_Law", "The base of the distribution laws.");

  py::class_<UniformLaw, Law>(m, "Uniform", R"(Uniform(count=None, size=None)

Equal cells: ``count`` of them, or the count of cells of ``size`` rounded
the way the linear size law rounds (at the geometric mean of the two
neighbouring counts), at least 1. Give exactly one.)")
      .def(checked_init<UniformLaw>("Uniform", [](py::handle count, py::handle size) {
             // The lambda just fills fields, and 0 marks what was left out: with size=0.1 alone,
             // count stays 0.
             UniformLaw u;
             u.law.kind = lib::law_kind::uniform;
             u.law.count = count_of(count);
             u.law.size = optional_real(size, "size", lib::law_bad_size);
             return u;
           },
           py::arg("count") = py::none(), py::arg("size") = py::none()))
      .def_property_readonly("count", [](UniformLaw const& u) { return none_or(u.law.count); })
      .def_property_readonly("size", [](UniformLaw const& u) { return none_or(u.law.size); });

  py::class_<GeometricLaw, Law>(m, "Geometric", R"(Geometric(first, ratio=None, max_size=None, count=None)

Cells growing by a constant ratio from the first cell ``first``: with
``ratio``, the least count whose solved ratio does not exceed it (the cells
fill the length exactly and the first is ``first``); with ``max_size`` as
well, the cells grow until they would exceed it and then stay uniform; with
``count`` in place of ``ratio``, the ratio is solved for that count.)")
      .def(checked_init<GeometricLaw>("Geometric", [](py::handle first, py::handle ratio, py::handle max_size, py::handle count) {
             GeometricLaw g;
             g.law.kind = lib::law_kind::geometric;
             // Read with as_real and not optional_real, since first is required and has no "not
             // given" value.
             g.law.first = as_real(first, "first");
             g.law.ratio = optional_real(ratio, "ratio", lib::law_bad_ratio);
             // Left at its default when None is given. The "no limit" value of this field is the
             // largest double and not 0, which is why it bypasses optional_real and why the
             // property below compares with kLargestDouble.
             if (!max_size.is_none()) g.law.max_size = as_real(max_size, "max_size");
             g.law.count = count_of(count);
             return g;
           },
           py::arg("first"), py::arg("ratio") = py::none(), py::arg("max_size") = py::none(),
           py::arg("count") = py::none()))
      .def_property_readonly("first", [](GeometricLaw const& g) { return g.law.first; })
      .def_property_readonly("ratio", [](GeometricLaw const& g) { return none_or(g.law.ratio); })
      .def_property_readonly("max_size", [](GeometricLaw const& g) {
        return g.law.max_size == kLargestDouble ? py::object(py::none())
                                                : py::object(py::float_(g.law.max_size));
      })
      .def_property_readonly("count", [](GeometricLaw const& g) { return none_or(g.law.count); });

  py::class_<TanhLaw, Law>(m, "Tanh", R"(Tanh(first, last, count=None, ratio=None)

Two-sided tanh stretching: the first cell is ``first`` and the last cell
``last``, exactly. With ``count`` (at least 3) the stretching is solved for
it; without, the count is the least whose largest ratio of neighbouring
cells stays within ``ratio`` (1.2 when None).)")
      .def(checked_init<TanhLaw>("Tanh", [](py::handle first, py::handle last, py::handle count, py::handle ratio) {
             TanhLaw t;
             t.law.kind = lib::law_kind::tanh;
             t.law.first = as_real(first, "first");
             t.law.last = as_real(last, "last");
             t.law.count = count_of(count);
             // None is stored as 0 and reads back as None; the 1.2 named in the docstring is not
             // written into the law here.
             t.law.ratio = optional_real(ratio, "ratio", lib::law_bad_ratio);
             return t;
           },
           py::arg("first"), py::arg("last"), py::arg("count") = py::none(),
           py::arg("ratio") = py::none()))
      .def_property_readonly("first", [](TanhLaw const& t) { return t.law.first; })
      .def_property_readonly("last", [](TanhLaw const& t) { return t.law.last; })
      .def_property_readonly("count", [](TanhLaw const& t) { return none_or(t.law.count); })
      .def_property_readonly("ratio", [](TanhLaw const& t) { return none_or(t.law.ratio); });

  py::class_<BumpLaw, Law>(m, "Bump", R"(Bump(count, coefficient)

Cells graded symmetrically towards both ends: ``coefficient`` is the ratio
of the cell size at the ends to the size in the middle (below 1 clusters
the nodes at both ends, above 1 in the middle, 1 is uniform).)")
      .def(checked_init<BumpLaw>("Bump", [](py::handle count, py::handle coefficient) {
             BumpLaw b;
             b.law.kind = lib::law_kind::bump;
             b.law.count = count_of(count);
             // count_of turns None into 0, but this law cannot do without a count, so None is
             // refused here with the message for a bad count.
             if (b.law.count == 0) check(lib::law_bad_count, kLawArguments);
             b.law.coefficient = as_real(coefficient, "coefficient");
             return b;
           },
           py::arg("count"), py::arg("coefficient")))
      .def_property_readonly("count", [](BumpLaw const& b) { return b.law.count; })
      .def_property_readonly("coefficient", [](BumpLaw const& b) { return b.law.coefficient; });

  // For n = 4 and L = 1 the nodes lie at 0, 0.146, 0.5, 0.854 and 1, so the end cells are the
  // smallest.
  py::class_<CosineLaw, Law>(m, "Cosine", R"(Cosine(count)

Cosine (Chebyshev) spacing: node i of n at L (1 - cos(pi i / n)) / 2.)")
      .def(checked_init<CosineLaw>("Cosine", [](py::handle count) {
             CosineLaw c;
             c.law.kind = lib::law_kind::cosine;
             c.law.count = count_of(count);
             if (c.law.count == 0) check(lib::law_bad_count, kLawArguments);
             return c;
           },
           py::arg("count")))
      .def_property_readonly("count", [](CosineLaw const& c) { return c.law.count; });

  // Python code can build a report too, with typed arguments that pybind11 converts. The values
  // are stored as given and are not checked against each other.
  py::class_<LawReport>(m, "LawReport", R"(LawReport(cells=0, ratio=1, first=0, last=0, stretching=0)

What a distribution law solved to (filum.distribute and filum.mesh give it).)")
      .def(checked_init<LawReport>(
               "LawReport",
               [](unsigned cells, double ratio, double first, double last, double stretching) {
                 LawReport r;
                 r.report.cells = cells;
                 r.report.ratio = ratio;
                 r.report.first = first;
                 r.report.last = last;
                 r.report.stretching = stretching;
                 return r;
               },
               py::arg("cells") = 0u, py::arg("ratio") = 1.0, py::arg("first") = 0.0,
               py::arg("last") = 0.0, py::arg("stretching") = 0.0))
      .def_property_readonly("cells", [](LawReport const& r) { return r.report.cells; },
                             "Cell count.")
      .def_property_readonly("ratio", [](LawReport const& r) { return r.report.ratio; },
                             "Geometric: the solved constant ratio; other laws: the largest "
                             "ratio of neighbouring cells (larger over smaller).")
      .def_property_readonly("first", [](LawReport const& r) { return r.report.first; },
                             "First cell.")
      .def_property_readonly("last", [](LawReport const& r) { return r.report.last; },
                             "Last cell.")
      .def_property_readonly("stretching", [](LawReport const& r) { return r.report.stretching; },
                             "Tanh: the stretching parameter (negative for the tan form).")
      .def("__repr__", [](LawReport const& r) {
        // The reals go through real_text so that small cells stay readable. stretching is not part
        // of the text and is read through its property.
        return "LawReport(cells=" + std::to_string(r.report.cells) +
               ", ratio=" + real_text(r.report.ratio) + ", first=" + real_text(r.report.first) +
               ", last=" + real_text(r.report.last) + ")";
      });

  py::class_<Segment>(m, "Segment", R"(Segment(a, b)

The straight segment from the point ``a`` to the point ``b`` (2 or 3
coordinates each).)")
      .def(checked_init<Segment>("Segment", [](py::handle a, py::handle b) {
             Segment s;
             // Both points must share one dimension because mesh_law_curve picks the 2D or 3D call
             // from dim alone. Equal points are not refused here; that status comes from the
             // library when the segment is meshed.
             s.dim = point_dim(a, "a");
             if (point_dim(b, "b") != s.dim)
               throw py::value_error("b: must have as many coordinates as a");
             s.a = py::array_t<double>(py::array::ensure(a, py::array::forcecast));
             s.b = py::array_t<double>(py::array::ensure(b, py::array::forcecast));
             return s;
           },
           py::arg("a"), py::arg("b")))
      .def_readonly("a", &Segment::a)
      .def_readonly("b", &Segment::b);

  py::class_<Arc>(m, "Arc", R"(Arc(center, start, angle, axis=None)

The circular arc that turns the point ``start`` about ``center`` by
``angle`` degrees (counterclockwise when positive, a full turn at 360: then
a closed curve). In 3D ``axis`` gives the rotation axis through ``center``
(right-handed); the arc lies on the circle through ``start`` about that
axis.)")
      .def(checked_init<Arc>("Arc", [](py::handle center, py::handle start, py::handle angle, py::handle axis) {
             Arc a;
             a.dim = point_dim(center, "center");
             if (point_dim(start, "start") != a.dim)
               throw py::value_error("start: must have as many coordinates as center");
             // An axis is required in 3D, where centre and start alone do not fix the plane of the
             // circle, and refused in 2D, where it would have no effect.
             if (a.dim == 3 && axis.is_none())
               throw py::value_error("axis: a 3D arc needs its rotation axis");
             if (a.dim == 2 && !axis.is_none())
               throw py::value_error("axis: only a 3D arc takes an axis");
             a.center = py::array_t<double>(py::array::ensure(center, py::array::forcecast));
             a.start = py::array_t<double>(py::array::ensure(start, py::array::forcecast));
             // Kept in degrees so that the angle property returns what was given. Zero and angles
             // beyond a full turn are reported at meshing, through the status for angle.
             a.degrees = as_real(angle, "angle");
             if (!axis.is_none()) {
               if (point_dim(axis, "axis") != 3) throw py::value_error("axis: must have 3 coordinates");
               a.axis = py::array_t<double>(py::array::ensure(axis, py::array::forcecast));
             }
             return a;
           },
           py::arg("center"), py::arg("start"), py::arg("angle"), py::arg("axis") = py::none()))
      .def_readonly("center", &Arc::center)
      .def_readonly("start", &Arc::start)
      .def_readonly("angle", &Arc::degrees)
      .def_property_readonly("axis", [](Arc const& a) {
        // A 2D arc was given no axis, so None is returned in place of the unset array.
        return a.dim == 3 ? py::object(a.axis) : py::object(py::none());
      });

  def(m, kDistribute, [](double length, py::handle law) {
    // Resolved before the lock is released, since it inspects a Python object and may throw. The
    // reference stays valid during the call because the argument law keeps its object alive.
    lib::distribution_law const& d = law_of(law);
    Reals x;
    lib::law_report r;
    int st;
    {
      py::gil_scoped_release release;
      st = lib::distribute(length, d, x, r);
    }
    check(st, kDistribute);
    // Reached after check has passed, so the report is wrapped directly, without the None case of
    // law_report_object.
    return py::make_tuple(to_numpy(std::move(x)), LawReport{r});
  }, py::arg("length"), py::arg("law"));
}

// The sign is kept, so -360 gives a clockwise full turn and 90 gives about 1.5708. The range is
// not checked here; the library's status for the angle covers it.
double arc_radians(Arc const& a) {
  // A full turn in degrees is a full turn in radians to the last bit, so
  // that the arc closes on its start.
  if (std::fabs(a.degrees) == 360) return std::copysign(6.283185307179586, a.degrees);
  return a.degrees * kDegree;
}

}  // namespace filum_python
