// Metrics: interpolate_metrics, metrics_gen_aniso2d, metrics_gen_aniso3d.
#include "binding.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Exposes metric interpolation along a line and the building of anisotropic 2D and 3D metrics from
// directions or edges. Each wrapper converts its arguments, calls the library with the interpreter
// lock released, checks the status and returns one array. The builders share start_metrics, which
// gives them a private table that the library merges into and enlarges in place. The 2D builder is
// two C++ functions under one Python name, while the 3D one is a single function that switches on
// whether a binormal size was given.
Function const kInterpolateMetrics{
    "interpolate_metrics",
    R"(interpolate_metrics(params, field, target_params, *, sizes=None, metrics=None) -> ndarray

Carries a size or metric field known at the parameters ``params``
(non-decreasing) to the parameters ``target_params``. The search for each
target starts where the previous one ended: its interval ends at the first
parameter from there on that is not below the target. A target at or below
``params[0]`` takes the first value, one equal to a parameter the value of
the first node with that parameter, one above the last parameter the last
value; two parameters closer than 1e-12 count as one point. Sizes vary
linearly in between. Metrics are interpolated in the basis that diagonalizes
both neighbours, the size along each common direction varying linearly; a
target within 1e-12 of either end of its interval takes that node's metric,
and a pair that cannot be interpolated (not positive definite) gives the
zero metric.

Parameters
----------
params : (n,) float64 array
    Parameters of the known nodes.
field : (n,) float64 sizes, or (n, 3) / (n, 6) float64 metrics
    The field at those nodes.
sizes, metrics : keyword-only alternatives to ``field``
    The same field under the name of its kind; give exactly one of the three.
target_params : (k,) float64 array
    Where the field is wanted (non-decreasing for metrics; for sizes a
    target searched from beyond its own interval extrapolates linearly).

Returns
-------
(k,) float64 sizes, or (k, 3) / (k, 6) float64 metrics.
)",
    forms_of("interpolate_metrics")};

// Worked values: u = (1, 0) with size_along 0.5 and size_across 2 gives (4, 0, 0.25), as each
// entry is one over a size squared; u = (2, 0) gives (16, 0, 1), both sizes halved. For an edge of
// length 2 along x, normal_size 0.5 gives (0.25, 0, 4), -0.5 gives (0.25, 0, 1) because the size
// across is 0.5 times 2, and 0 gives (0.25, 0, 0.25).
char const* const kMetricsGenAniso2dDoc =
    R"(metrics_gen_aniso2d(directions, indices, size_along, size_across, *, metrics=None) -> ndarray
metrics_gen_aniso2d(pos, edges, normal_size, *, metrics=None) -> ndarray

Anisotropic 2D metrics (m11, m12, m22) at nodes, each new metric intersected
with the node's row of ``metrics`` so that every direction keeps the smaller
size of the two (a zero row prescribes nothing and takes the new metric).

From directions: for each node n of ``indices``, in order, with
u = directions[n] and u' = u turned a quarter turn counter-clockwise, the
metric u u^T / size_along^2 + u' u'^T / size_across^2 (with a unit u:
``size_along`` along u and ``size_across`` across it; a longer u divides both
sizes by its length).

From edges: each edge of length L > 0 (finite) asks for L along itself and,
across it, the size read from ``normal_size``: a positive value is a size, a
negative one the multiple |normal_size| L of the edge length, 0 the edge
length itself. Its metric is merged into its start node, then its end node.

Parameters
----------
directions : (d, 2) float64 array
    A vector per node.
indices : (k,) uint32 array
    The nodes to give a metric.
size_along, size_across : float
    Positive sizes.
pos : (p, dim) float64 array
    Node coordinates (only the first two columns are read).
edges : (m, 2) uint32 array
    Edges (start, end).
normal_size : float
    Size across the edges, read by sign as above.
metrics : (q, 3) float64 array or None, default None
    Metrics to merge into (not modified); None for none.

Returns
-------
(r, 3) float64 array
    ``metrics`` grown to at least (largest node + 1) rows, new rows 0, with
    the new metrics merged in.
)";

// Shared by both 2D wrappers: from_directions reports as form 0 and from_edges_2d as form 1.
Function const kMetricsGenAniso2d{
    "metrics_gen_aniso2d",
    kMetricsGenAniso2dDoc,
    forms_of("metrics_gen_aniso2d")};

// Form 0 has one size for all normal directions and form 1 adds the binormal size. For an edge of
// length 2 and binormal_size 0.25, the size off the bending plane is 0.5 when normal_size is
// negative and 0.25 when it is positive.
Function const kMetricsGenAniso3d{
    "metrics_gen_aniso3d",
    R"(metrics_gen_aniso3d(pos, edges, normal_size, binormal_size=None, *, metrics=None) -> ndarray

Anisotropic 3D metrics (m11, m12, m22, m13, m23, m33) at the nodes of a line
mesh, each merged into the node's row of ``metrics`` as in
:func:`metrics_gen_aniso2d`. Each edge of length L > 0 asks for L along
itself and the size read from ``normal_size`` (positive: a size; negative:
|normal_size| L; 0: L) on every direction normal to it.

With ``binormal_size`` the metrics follow the bending plane of the line: at
each end of an edge, the edge across that node decides whether the line bends
there; where it bends, ``normal_size`` applies within the bending plane,
perpendicular to the edge, and ``binormal_size`` perpendicular to that plane
(collinear edges of unequal length count as a bend with an axis-chosen
plane); where it does not, or at an end of the line, ``normal_size`` applies
in every normal direction. ``binormal_size`` is read like ``normal_size``,
except that the sign of ``normal_size`` selects the relative reading: 0 gives
the edge length; otherwise |binormal_size| L when ``normal_size`` is
negative, else the size |binormal_size|.

Parameters
----------
pos : (p, dim) float64 array
    Node coordinates (the first three columns are read).
edges : (m, 2) uint32 array
    Edges (start, end).
normal_size : float
binormal_size : float or None, default None (no bending plane)
metrics : (q, 6) float64 array or None, default None
    Metrics to merge into (not modified); None for none.

Returns
-------
(r, 6) float64 array
    ``metrics`` grown to at least (largest node + 1) rows, new rows 0, with
    the new metrics merged in.
)",
    forms_of("metrics_gen_aniso3d")};

// The field kind selects the overload and the shape of the result. Sizes 1 and 3 at parameters 0
// and 1 give 1.5 at 0.25. Metrics also vary linearly in size, not in their entries: isotropic
// metrics 1 and 1/9 stand for sizes 1 and 3, so halfway the size is 2 and the metric 1/4.
py::array interpolate_metrics(py::handle params_in, py::handle field_in, py::handle targets_in,
                              py::handle sizes_in, py::handle metrics_in) {
  Field const field = field_of(field_in, sizes_in, metrics_in, "interpolate_metrics");
  // target_params has a None default only because it follows the optional field in the signature;
  // it is still required, and this line enforces that.
  if (targets_in.is_none()) throw py::type_error("interpolate_metrics: give target_params");
  auto params = real_vector(params_in, "params");
  auto targets = real_vector(targets_in, "target_params");
  int status;
  if (!field.metrics) {
    auto sizes = real_vector(field.value, field.name);
    Reals out;
    {
      // The lock is released for the library call alone; check and to_numpy run after the block
      // because they work with Python objects.
      py::gil_scoped_release nogil;
      status = lib::interpolate_metrics(params.value, sizes.value, targets.value, out);
    }
    // Sizes are form 0 and metrics form 1 in this function.
    check(status, kInterpolateMetrics, 0, field.name);
    return to_numpy(std::move(out));
  }
  auto metrics = real_table(field.value, field.name, "(n, 3) or (n, 6)");
  RealTable out;
  {
    py::gil_scoped_release nogil;
    status = lib::interpolate_metrics(params.value, metrics.value, targets.value, out);
  }
  check(status, kInterpolateMetrics, 1, field.name);
  return to_numpy(std::move(out));
}

/// The metrics to merge into: a copy of the caller's, or none.
RealTable start_metrics(py::handle metrics_in) {
  // An empty table means nothing is prescribed yet; the library grows it to reach the largest node
  // it writes.
  if (metrics_in.is_none()) return RealTable();
  // The copy matters because the library writes into this table, and the converted argument may
  // still refer to the caller's memory. The temporary lives until the end of the statement, long
  // enough to be copied from.
  return owned(real_table(metrics_in, "metrics", "(q, 3) or (q, 6)").value);
}

// metrics is both input and output of the library call. If the call fails, only the private copy
// is lost and the caller's array keeps its values.
py::array from_directions(py::handle directions_in, py::handle indices_in, double size_along,
                          double size_across, py::handle metrics_in) {
  auto directions = real_table(directions_in, "directions", "(d, 2)");
  auto indices = id_vector(indices_in, "indices");
  RealTable metrics = start_metrics(metrics_in);
  int status;
  {
    py::gil_scoped_release nogil;
    status =
        lib::metrics_gen_aniso2d(directions.value, indices.value, size_along, size_across, metrics);
  }
  check(status, kMetricsGenAniso2d, 0);
  return to_numpy(std::move(metrics));
}

// Same scheme as from_directions, with node pairs in place of a node list. Edges are merged in
// turn, so a node shared by several edges gathers a metric from each of them.
py::array from_edges_2d(py::handle pos_in, py::handle edges_in, double normal_size,
                        py::handle metrics_in) {
  auto pos = real_table(pos_in, "pos", "(p, dim)");
  auto edges = id_table(edges_in, "edges", "(m, 2)");
  RealTable metrics = start_metrics(metrics_in);
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::metrics_gen_aniso2d(pos.value, edges.value, normal_size, metrics);
  }
  check(status, kMetricsGenAniso2d, 1);
  return to_numpy(std::move(metrics));
}

py::array from_edges_3d(py::handle pos_in, py::handle edges_in, double normal_size,
                        py::handle binormal_in, py::handle metrics_in) {
  auto pos = real_table(pos_in, "pos", "(p, dim)");
  auto edges = id_table(edges_in, "edges", "(m, 2)");
  RealTable metrics = start_metrics(metrics_in);
  // None and 0 are different requests: None selects the overload without a bending plane, while 0
  // keeps the plane and uses the edge length across it. The 0.0 set for None is never passed on.
  bool const plane = !binormal_in.is_none();
  double const binormal = plane ? as_real(binormal_in, "binormal_size") : 0.0;
  int status;
  {
    py::gil_scoped_release nogil;
    status = plane
                 ? lib::metrics_gen_aniso3d(pos.value, edges.value, normal_size, binormal, metrics)
                 : lib::metrics_gen_aniso3d(pos.value, edges.value, normal_size, metrics);
  }
  // The form follows the same flag as the call, so an error is reported against the overload that
  // ran.
  check(status, kMetricsGenAniso3d, plane ? 1 : 0);
  return to_numpy(std::move(metrics));
}

}  // namespace

void register_metric(py::module_& m) {
  def(m, kInterpolateMetrics, &interpolate_metrics, py::arg("params"),
      py::arg("field") = py::none(), py::arg("target_params") = py::none(), py::kw_only(),
      py::arg("sizes") = py::none(), py::arg("metrics") = py::none());
  // Two forms under one name, told apart by their arguments; the generated
  // docstring goes with the first, the second adds only its signature.
  def(m, kMetricsGenAniso2d, &from_directions, py::arg("directions"), py::arg("indices"),
      py::arg("size_along"), py::arg("size_across"), py::kw_only(),
      py::arg("metrics") = py::none());
  // pybind11 tries overloads in the order they were registered. The array arguments are plain
  // handles that accept any object, so only the number and names of the arguments separate the
  // two: three positional arguments fail the first form, which needs four, and land here.
  def_form(m, "metrics_gen_aniso2d", &from_edges_2d, py::arg("pos"), py::arg("edges"),
           py::arg("normal_size"), py::kw_only(), py::arg("metrics") = py::none());
  // One registration covers both 3D forms, since leaving out binormal_size arrives as None.
  def(m, kMetricsGenAniso3d, &from_edges_3d, py::arg("pos"), py::arg("edges"),
      py::arg("normal_size"), py::arg("binormal_size") = py::none(), py::kw_only(),
      py::arg("metrics") = py::none());
}

}  // namespace filum_python
