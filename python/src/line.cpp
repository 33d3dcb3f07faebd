// Line meshing and spline meshing: mesh_line, mesh_straight, mesh_spline.
#include <cmath>

#include "binding.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Binds three line meshers to Python: a remesh of a whole polyline, a mesh of each straight
// segment, and a mesh along a spline. Each wrapper settles which kind of field it was given,
// converts the Python arguments to library containers, spreads a single size over the chain, runs
// the library call without the interpreter lock, and hands the status to check before moving the
// results to numpy. chain_of has to run before field_for, which needs the chain's length. The form
// number given to check says which library overload ran, and the register functions at the end
// attach the wrappers to a module.
Function const kMeshLine{
    "mesh_line",
    R"(mesh_line(pos, indices=None, field=None, force_even=False, nefs_min=1, nefs_max=None, chordal_error=0.0, min_size=0.0, *, params=None, sizes=None, metrics=None) -> (pos, indices, params, field)

Re-meshes the polyline ``indices`` under a size or a metric at each of its
nodes: the new discretisation's nodes are appended to ``pos``. The element
count is the size-measured length of the line, rounded, raised to
``nefs_min``, lowered to ``nefs_max``, then raised by one when
``force_even`` asks for an even count; the nodes follow the size model
between neighbouring nodes. The passes repeat on the new chain until the
count stops falling, the new nodes being moved back onto the polyline.

Parameters
----------
pos : (n, dim) float64 array
    Node coordinates, dim 2 or 3.
indices : (k,) uint32 array or None, default None
    The polyline's nodes, k >= 2, in order; None: every row of ``pos`` in
    order.
field : float, (k,) float64 sizes, or (k, 3) / (k, 6) float64 metrics
    Size or metric at each position of ``indices`` (extra entries ignored);
    a single number is the size of every node.
sizes, metrics : keyword-only alternatives to ``field``
    The same field under the name of its kind; give exactly one of the three.
params : (k,) float64 array or None, default None
    Parameter of each polyline node, non-decreasing; None for chord-length
    parameters from 0 to 1.
force_even : bool, default False
    Even element count.
nefs_min : int, default 1
    Least element count, at least 1.
nefs_max : int or None, default None (no limit)
    Greatest element count.
chordal_error : float, default 0.0 (no chordal control)
    Positive: refine until every input node lies within this distance of the
    new line; negative: limit the sizes by curvature, minus the allowed
    sagitta as a fraction of the local radius; 0 or +-inf (or +-the largest
    double): neither. NaN is refused with a ValueError.
min_size : float, default 0.0
    Least size the curvature limit may impose.

Returns
-------
pos : (n + r, dim) float64 array
    ``pos`` followed by the r new nodes.
indices : uint32 array
    The new line: indices[0], the new nodes, indices[-1] (and, after a
    chordal refinement, input nodes at which the line was split).
params : float64 array
    The parameter of each node of the new line.
field : float64 array
    Its size (iso) or metric rows (aniso).
)",
    forms_of("mesh_line")};

// mesh_straight reports against these forms as 0 for metrics, 1 for sizes and 2 for an element
// count. The count is a target for the whole polyline but is rounded per segment: three segments
// of length 2 with nefs = 4 get h = 6 / 4 = 1.5, each rounds 2 / 1.5 = 1.33 to one element, and
// the total is 3.
Function const kMeshStraight{
    "mesh_straight",
    R"(mesh_straight(pos, indices=None, field=None, force_even=False, *, sizes=None, metrics=None) -> (pos, indices)
mesh_straight(pos, indices, nefs, force_even=False) -> (pos, indices)

Meshes each straight segment of the polyline ``indices`` separately and keeps
every input node: between two consecutive nodes it inserts the nodes of a
geometric-progression mesh driven by the sizes or metrics at the two nodes
(round(d / logarithmic_mean(s0, s1)) elements, at least 1, raised to even
with ``force_even``). With ``nefs`` instead of a field every node gets the
size h = (polyline length) / nefs, so a polyline of several segments may
receive a total other than nefs. Two or three indices with ``nefs``, or two
with a field of two sizes, give the node forms of the C++ interface.

Parameters
----------
pos : (n, dim) float64 array
    Node coordinates, dim 2 or 3.
indices : (k,) uint32 array or None, default None
    The polyline's nodes (0 nodes: nothing to do); None: every row of
    ``pos`` in order.
field : float, (k,) float64 sizes, or (k, 3) / (k, 6) float64 metrics
    Size or metric at each position of ``indices``; a single float is the
    size of every node (an integer is ``nefs``).
sizes, metrics : keyword-only alternatives to ``field``
    The same field under the name of its kind; give exactly one of the three.
nefs : int
    Wanted element count (0: nothing to do), in the place of the field or
    as the keyword nefs=.
force_even : bool, default False
    Every segment gets an even element count.

Returns
-------
pos : (n + r, dim) float64 array
    ``pos`` followed by the r new nodes.
indices : uint32 array
    indices[0], the new nodes of the first segment, indices[1], ...,
    indices[-1].
)",
    forms_of("mesh_straight")};

// The form numbers here are 0 for metrics and 1 for sizes, the reverse of the order mesh_line
// uses, so the numbers cannot be copied from one wrapper to the other.
Function const kMeshSpline{
    "mesh_spline",
    R"(mesh_spline(pos, indices=None, field=None, force_even=False, nefs_min=1, nefs_max=None, chordal_error=0.0, min_size=0.0, background_size=0.0, max_gradation=None, *, sizes=None, metrics=None) -> (pos, indices, params, field, max_deviation)

Meshes only from indices[1] to indices[-2]: the first and last entries of
``indices`` steer the end tangents and are not meshed.

The smooth spline through the chain ``indices``: entries 0 and -1
are tangent control nodes only (repeating entry 1 in entry 0, or entry -2 in
entry -1, leaves that end free); the new line runs from ``indices[1]`` to
``indices[-2]``. The spline is sampled densely, a size or metric field is
built on the samples (interpolated from the chain's nodes, or
``background_size`` between them), capped by the chordal limit and smoothed
by the gradation limit, and the new nodes are placed on the samples.

Parameters
----------
pos : (n, dim) float64 array
    Node coordinates, dim 2 or 3.
indices : (k,) uint32 array or None, default None
    The chain, k >= 4. None: every row of ``pos`` in order with both ends
    free (the first and last rows repeated as their own tangent controls),
    so that the line runs from the first row to the last.
field : float, (k,) float64 sizes, or (k, 3) / (k, 6) float64 metrics
    Size or metric at each chain position (the first and last are validated
    but not used); a single number is the size of every node. With
    ``indices`` None a field of one entry per row of ``pos`` is also taken.
sizes, metrics : keyword-only alternatives to ``field``
    The same field under the name of its kind; give exactly one of the three.
force_even : bool, default False
nefs_min : int, default 1
nefs_max : int or None, default None (no limit)
chordal_error : float, default 0.0 (no limit)
    Positive: the largest distance allowed between the spline and the new
    chords; negative: minus the allowed sagitta as a fraction of the local
    radius of curvature; 0 or -inf (or minus the largest double): no limit.
    NaN is refused with a ValueError.
min_size : float, default 0.0
    Least size the curvature limit may impose; not negative.
background_size : float, default 0.0 (none)
    When positive and ``max_gradation`` positive: the size given to the
    curve between its nodes before the gradation limit.
max_gradation : float or None, default None (no gradation limit)
    Gradation bound, applied when 0 <= max_gradation < inf.

Returns
-------
pos : (n + r, dim) float64 array
    ``pos`` followed by the r new nodes.
indices : uint32 array
    The new line: indices[1], the new nodes, indices[-2].
params : float64 array
    Parameter in [0, 1] of each node of the new line.
field : float64 array
    Its sizes (iso) or metric rows (aniso).
max_deviation : float
    The largest distance between a spline sample and the chord of its
    segment (how far the spline departs from the input polyline).
)",
    forms_of("mesh_spline")};

/// The largest double stands for "no limit" in the library; Python callers
/// may say so with an infinity.
double finite_limit(double v) { return std::isinf(v) ? std::copysign(kLargestDouble, v) : v; }

/// A chordal tolerance; NaN, which would set no limit without saying so, is
/// refused.
double chordal_tolerance(double v, char const* fn) {
  // The test has to come before finite_limit, which replaces infinities only and would hand a NaN
  // through unchanged.
  if (std::isnan(v))
    throw py::value_error(std::string(fn) +
                          ": chordal_error: NaN is not a tolerance (give 0 for none)");
  // The sign survives the conversion because it selects the meaning of the tolerance: -inf becomes
  // minus the largest double and stays on the relative side, while a finite value such as -0.05
  // passes through as it is.
  return finite_limit(v);
}

/// The nodes of the line: the caller's indices, or every row of pos in
/// order; for a spline chain (`free_ends`), every row with the first and
/// the last repeated as their own tangent controls.
Arg<Ids> chain_of(py::handle indices_in, RealTable const& pos, bool free_ends) {
  // Indices given by the caller are used as they stand. free_ends has no effect on them, so a
  // spline caller who wants free ends must repeat the end nodes in the list.
  if (!indices_in.is_none()) return id_vector(indices_in, "indices");
  std::size_t const n = pos.cols();
  // An empty table gets no tangent controls: there is no first row to repeat, and n - 1 below
  // would wrap around. The chain is then empty.
  std::size_t const ends = free_ends && n > 0 ? 2 : 0;
  Ids ids(n + ends);
  // A container shorter than requested is treated as a failed allocation, before the loop below
  // writes to it.
  if (ids.size() != n + ends) throw std::bad_alloc();
  std::size_t k = 0;
  // With free ends, three rows give the chain 0, 0, 1, 2, 2. The line then runs from entry 1 to
  // entry -2, that is from row 0 to row 2, and two rows are enough to reach the four entries a
  // spline chain needs.
  if (ends) ids[k++] = 0;
  for (std::size_t j = 0; j < n; ++j) ids[k++] = static_cast<unsigned int>(j);
  if (ends) ids[k++] = static_cast<unsigned int>(n - 1);
  // These ids were built here and view no Python data, so the array half of the pair is left as a
  // default array.
  return Arg<Ids>{py::array(), std::move(ids)};
}

/// The field as the call needs it: a single size (a scalar) given to every
/// one of the `entries` chain positions; with `free_ends` (a default spline
/// chain of n + 2 entries), a field of one entry per point gets its first
/// and last entries repeated for the tangent controls.
py::object field_for(Field const& field, std::size_t entries, bool free_ends) {
  py::handle const np = py::module_::import("numpy");
  // Going through an array first lets a Python float and a zero-dimensional numpy array take the
  // same scalar path.
  py::array a = as_array(field.value, field.name);
  // A size of 0.1 on a chain of four entries becomes [0.1, 0.1, 0.1, 0.1]. The count is that of
  // chain entries, not of rows in pos, so a node listed twice gets two entries.
  if (a.ndim() == 0) return np.attr("full")(entries, as_real(field.value, field.name));
  // A default chain over three points has five entries, so sizes [1, 2, 3] become [1, 1, 2, 3, 3],
  // in step with the chain 0, 0, 1, 2, 2. One-element slices are used instead of plain indices
  // because they keep the row dimension, which lets the same code extend a (3, 6) metric table to
  // (5, 6).
  if (free_ends && a.ndim() >= 1 && static_cast<std::size_t>(a.shape(0)) + 2 == entries &&
      a.shape(0) > 0)
    return np.attr("concatenate")(py::make_tuple(a[py::slice(0, 1, 1)], a,
                                                 a[py::slice(a.shape(0) - 1, a.shape(0), 1)]));
  // Any other length goes on unchanged, including a field that already has an entry for each
  // tangent control; no length error is raised here.
  return field.value;
}

// Selects one of four library overloads from two independent choices: parameters given or not, and
// sizes or metrics. The arguments are converted once for all of them, and the two field kinds part
// only because their input and output containers differ in type.
py::tuple mesh_line(py::handle pos_in, py::handle indices_in, py::handle field_in, bool force_even,
                    py::handle nefs_min_in, py::handle nefs_max_in, double chordal_error,
                    double min_size, py::handle params_in, py::handle sizes_in,
                    py::handle metrics_in) {
  // Decided before any array is converted, because the name and kind found here steer the later
  // conversions and the error messages.
  Field field = field_of(field_in, sizes_in, metrics_in, "mesh_line");
  // pos is only appended to: the first new node moves it out of the caller's array.
  auto pos = real_table(pos_in, "pos", "(n, dim)");
  auto indices = chain_of(indices_in, pos.value, false);
  // Replaces the caller's value, so the conversions below see one entry per chain position even
  // when a single number was given.
  field.value = field_for(field, indices.value.size(), false);
  unsigned int const nefs_min = as_uint(nefs_min_in, "nefs_min");
  unsigned int const nefs_max = as_count_limit(nefs_max_in, "nefs_max");
  chordal_error = chordal_tolerance(chordal_error, "mesh_line");
  // The presence of params picks the overload. Without them the empty Arg is never passed on, and
  // the library computes chord-length parameters itself.
  bool const with_params = !params_in.is_none();
  Arg<Reals> params = with_params ? real_vector(params_in, "params") : Arg<Reals>{};
  Ids out_indices;
  Reals out_params;
  int status;
  if (field.metrics) {
    auto metrics = real_table(field.value, field.name, "(k, 3) or (k, 6)");
    RealTable out_metrics;
    {
      // Other Python threads can run during the meshing, so nothing in this block may touch a
      // Python object. The block ends before check and to_numpy because raising a Python error and
      // building arrays both need the lock again.
      py::gil_scoped_release nogil;
      status = with_params ? lib::mesh_line(pos.value, indices.value, params.value, metrics.value,
                                            force_even, nefs_min, nefs_max, chordal_error, min_size,
                                            out_indices, out_params, out_metrics)
                           : lib::mesh_line(pos.value, indices.value, metrics.value, force_even,
                                            nefs_min, nefs_max, chordal_error, min_size,
                                            out_indices, out_params, out_metrics);
    }
    // Forms 0 and 1 take params, 2 and 3 do not; within each pair sizes come first. Metrics with
    // params are therefore 1 and metrics without are 3. The number must match the overload called
    // above, or an error would be described in terms of the wrong argument list.
    check(status, kMeshLine, with_params ? 1 : 3, field.name);
    // The status has been checked by now, so these containers can be given up. pos.value holds the
    // input rows followed by the new nodes and must not be read after the move.
    return py::make_tuple(to_numpy(std::move(pos.value)), to_numpy(std::move(out_indices)),
                          to_numpy(std::move(out_params)), to_numpy(std::move(out_metrics)));
  }
  auto sizes = real_vector(field.value, field.name);
  Reals out_sizes;
  {
    py::gil_scoped_release nogil;
    status = with_params ? lib::mesh_line(pos.value, indices.value, params.value, sizes.value,
                                          force_even, nefs_min, nefs_max, chordal_error, min_size,
                                          out_indices, out_params, out_sizes)
                         : lib::mesh_line(pos.value, indices.value, sizes.value, force_even,
                                          nefs_min, nefs_max, chordal_error, min_size, out_indices,
                                          out_params, out_sizes);
  }
  // The size counterparts of the metric forms: 0 with params, 2 without.
  check(status, kMeshLine, with_params ? 0 : 2, field.name);
  return py::make_tuple(to_numpy(std::move(pos.value)), to_numpy(std::move(out_indices)),
                        to_numpy(std::move(out_params)), to_numpy(std::move(out_sizes)));
}

// Sorts out the two call shapes, field or element count, before it converts anything, then runs
// one of three library overloads. The count path returns early, so the code after it can rely on a
// field being present.
py::tuple mesh_straight(py::handle pos_in, py::handle indices_in, py::handle field_in,
                        bool force_even, py::handle nefs_in, py::handle sizes_in,
                        py::handle metrics_in) {
  // An integer in the field's place is the element count, as in the C++ overload.
  py::handle nefs_arg = nefs_in;
  // The type of the number decides, not its value: mesh_straight(pos, ids, 10) asks for ten
  // elements, while 10.0 in the same place is a size of 10 at every node.
  if (!field_in.is_none() && is_integer_scalar(field_in)) {
    if (!nefs_in.is_none()) throw py::type_error("mesh_straight: got two values for nefs");
    nefs_arg = field_in;
    // Cleared so that the test for a field together with nefs does not count the same argument
    // twice.
    field_in = py::none();
  }
  bool const by_count = !nefs_arg.is_none();
  // This also catches an integer in the field's place combined with sizes= or metrics=, since that
  // integer has become nefs by now.
  if (by_count && (!field_in.is_none() || !sizes_in.is_none() || !metrics_in.is_none()))
    throw py::type_error("mesh_straight: give either a field or nefs, not both");
  if (!by_count && field_in.is_none() && sizes_in.is_none() && metrics_in.is_none())
    throw py::type_error("mesh_straight: give either a field or nefs");
  auto pos = real_table(pos_in, "pos", "(n, dim)");
  auto indices = chain_of(indices_in, pos.value, false);
  Ids out;
  int status;
  if (by_count) {
    unsigned int const nefs = as_uint(nefs_arg, "nefs");
    {
      py::gil_scoped_release nogil;
      status = lib::mesh_straight(pos.value, indices.value, nefs, force_even, out);
    }
    check(status, kMeshStraight, 2);
    return py::make_tuple(to_numpy(std::move(pos.value)), to_numpy(std::move(out)));
  }
  // Reached only without nefs. It cannot move above the count path, where field, sizes and metrics
  // are all None and there is no field to resolve.
  Field field = field_of(field_in, sizes_in, metrics_in, "mesh_straight");
  field.value = field_for(field, indices.value.size(), false);
  if (field.metrics) {
    auto metrics = real_table(field.value, field.name, "(k, 3) or (k, 6)");
    // Declared after the converted array on purpose: locals are destroyed in reverse order, so the
    // lock is taken back before the array's Python reference is dropped. The same holds in the
    // sizes branch.
    py::gil_scoped_release nogil;
    status = lib::mesh_straight(pos.value, indices.value, metrics.value, force_even, out);
  } else {
    auto sizes = real_vector(field.value, field.name);
    py::gil_scoped_release nogil;
    status = lib::mesh_straight(pos.value, indices.value, sizes.value, force_even, out);
  }
  // Metrics are form 0 and sizes form 1 here. The lock is held again, as both branches have closed
  // their scopes.
  check(status, kMeshStraight, field.metrics ? 0 : 1, field.name);
  return py::make_tuple(to_numpy(std::move(pos.value)), to_numpy(std::move(out)));
}

// Follows the same path as mesh_line, without a params argument and with one more result, the
// deviation. Its chain carries two extra entries for the end tangents, which is why the default
// chain and its field are built differently.
py::tuple mesh_spline(py::handle pos_in, py::handle indices_in, py::handle field_in,
                      bool force_even, py::handle nefs_min_in, py::handle nefs_max_in,
                      double chordal_error, double min_size, double background_size,
                      py::handle max_gradation_in, py::handle sizes_in, py::handle metrics_in) {
  Field field = field_of(field_in, sizes_in, metrics_in, "mesh_spline");
  auto pos = real_table(pos_in, "pos", "(n, dim)");
  // One flag drives both helpers, so that the chain and the field are lengthened together. If only
  // one of them grew, sizes would be matched to the wrong nodes.
  bool const free_ends = indices_in.is_none();
  auto indices = chain_of(indices_in, pos.value, free_ends);
  field.value = field_for(field, indices.value.size(), free_ends);
  unsigned int const nefs_min = as_uint(nefs_min_in, "nefs_min");
  unsigned int const nefs_max = as_count_limit(nefs_max_in, "nefs_max");
  chordal_error = chordal_tolerance(chordal_error, "mesh_spline");
  // None and +inf both end up as the largest double, which the library takes as no gradation
  // limit. Zero is different: it is a real bound and is passed on as such.
  double const max_gradation = max_gradation_in.is_none()
                                   ? kLargestDouble
                                   : finite_limit(as_real(max_gradation_in, "max_gradation"));
  Ids out_indices;
  Reals out_params;
  // Filled by the library through a reference and returned last in the tuple, as a plain float.
  double max_deviation = 0.0;
  int status;
  if (field.metrics) {
    auto metrics = real_table(field.value, field.name, "(k, 3) or (k, 6)");
    RealTable out_metrics;
    {
      py::gil_scoped_release nogil;
      status = lib::mesh_spline(pos.value, indices.value, metrics.value, force_even, nefs_min,
                                nefs_max, chordal_error, min_size, background_size, max_gradation,
                                out_indices, out_params, out_metrics, max_deviation);
    }
    // The form depends on the field kind alone: 0 here, 1 for the sizes below.
    check(status, kMeshSpline, 0, field.name);
    return py::make_tuple(to_numpy(std::move(pos.value)), to_numpy(std::move(out_indices)),
                          to_numpy(std::move(out_params)), to_numpy(std::move(out_metrics)),
                          max_deviation);
  }
  auto sizes = real_vector(field.value, field.name);
  Reals out_sizes;
  {
    py::gil_scoped_release nogil;
    status = lib::mesh_spline(pos.value, indices.value, sizes.value, force_even, nefs_min, nefs_max,
                              chordal_error, min_size, background_size, max_gradation, out_indices,
                              out_params, out_sizes, max_deviation);
  }
  check(status, kMeshSpline, 1, field.name);
  return py::make_tuple(to_numpy(std::move(pos.value)), to_numpy(std::move(out_indices)),
                        to_numpy(std::move(out_params)), to_numpy(std::move(out_sizes)),
                        max_deviation);
}

}  // namespace

// The order of the py::arg entries must follow the C++ parameter order, since pybind11 pairs them
// by position. Arguments after kw_only can be given by name only.
void register_line(py::module_& m) {
  // field defaults to None so that a caller can use sizes= or metrics= instead; field_of then
  // sorts out which was given. The counts and optional arrays arrive as plain handles, which
  // leaves their conversion and error messages to the wrapper rather than to pybind11's overload
  // matching.
  def(m, kMeshLine, &mesh_line, py::arg("pos"), py::arg("indices") = py::none(),
      py::arg("field") = py::none(),
      py::arg("force_even") = false, py::arg("nefs_min") = 1, py::arg("nefs_max") = py::none(),
      py::arg("chordal_error") = 0.0, py::arg("min_size") = 0.0, py::kw_only(),
      py::arg("params") = py::none(), py::arg("sizes") = py::none(),
      py::arg("metrics") = py::none());
  // nefs is keyword-only here, yet the positional form still works because an integer in the
  // field's place is taken as the count.
  def(m, kMeshStraight, &mesh_straight, py::arg("pos"), py::arg("indices") = py::none(),
      py::arg("field") = py::none(), py::arg("force_even") = false, py::kw_only(),
      py::arg("nefs") = py::none(), py::arg("sizes") = py::none(), py::arg("metrics") = py::none());
}

// Kept apart from register_line, so the module setup has to call both to expose all three
// functions.
void register_spline(py::module_& m) {
  def(m, kMeshSpline, &mesh_spline, py::arg("pos"), py::arg("indices") = py::none(),
      py::arg("field") = py::none(), py::arg("force_even") = false, py::arg("nefs_min") = 1,
      py::arg("nefs_max") = py::none(), py::arg("chordal_error") = 0.0, py::arg("min_size") = 0.0,
      py::arg("background_size") = 0.0, py::arg("max_gradation") = py::none(), py::kw_only(),
      py::arg("sizes") = py::none(), py::arg("metrics") = py::none());
}

}  // namespace filum_python
