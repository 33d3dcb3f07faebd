// Splines and curve geometry: spline_point, curvatures, parametric_curvatures,
// normals, interpolate_coordinates.
#include <cmath>

#include "binding.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Each Function constant here is used twice, by register_curve to publish the function and by
// check to report a status. The signature in its text is written by hand and must be kept in step
// with the py::arg names. As an example of the formula, a square inscribed in a unit circle has
// edges of length 1.414 and unit directions that differ by 1.414, giving 2 * 1.414 / 2.828 = 1.
Function const kCurvatures{"curvatures",
                           R"(curvatures(pos, indices) -> ndarray

Discrete curvature of the polyline ``indices`` at each of its positions:
2 |u_prev - u| / (l_prev + l) from the unit directions and lengths of the two
edges meeting there (exactly 1/R on a regular polygon inscribed in a circle
of radius R). The end positions copy their neighbour; a position next to a
zero-length edge gets 0, and so does every position of a polyline of one or
two nodes.

Parameters
----------
pos : (n, dim) float64 array
    Node coordinates, dim 2 or 3.
indices : (k,) uint32 array
    The polyline's node indices (rows of ``pos``), in order.

Returns
-------
(k,) float64 array
    The curvature at each position of ``indices`` (empty for empty indices).
)",
    forms_of("curvatures")};

// On a unit circle parametrised by angle, an edge spanning a small angle h has |D(b) - D(a)| near
// h and |S| near 2. Then v is about 4 * 2h / 8 = h, and dividing by the parameter length h gives
// the expected curvature 1.
Function const kParametricCurvatures{
    "parametric_curvatures",
    R"(parametric_curvatures(params, edges, derivatives) -> ndarray

Curvature of a parametrised curve at its nodes, by node index: ``params[j]``
is node j's parameter (n nodes) and ``derivatives[j]`` the derivative of the
position with respect to the parameter there. Each edge (a, b) with
S = D(a) + D(b) not zero contributes v = 4 |(D(b) - D(a)) x S| / |S|^3 to
both its nodes and its parameter length |params[b] - params[a]| to both their
weights; a node's result is the sum of its v divided by the sum of its
weights (left undivided when that sum is 0). Nodes that no edge touches get 0.

Parameters
----------
params : (n,) float64 array
    Parameter of each node.
edges : (m, 2) uint32 array
    Edges (start node, end node); further columns are ignored.
derivatives : (n, dim) float64 array
    Derivative at each node, dim 2 or 3.

Returns
-------
(n,) float64 array
    The curvature of each node; empty when ``edges`` is empty.
)",
    forms_of("parametric_curvatures")};

// The edge from (0, 0) to (1, 0) has the normal (0, 1), so a boundary listed counter-clockwise
// gets normals that point inward. Reversing the node order of an edge flips its normal.
Function const kNormals{
    "normals",
    R"(normals(pos, edges, weight_exponent=1.0, unit_length=True) -> ndarray

Normal vector at every node of a 2D edge mesh. Each edge of length L > 0 has
the unit normal of its direction turned a quarter turn counter-clockwise;
zero-length edges are ignored. With p = ``weight_exponent``: p = inf (or the
largest double) gives each node the normal of its longest edge, p = -inf that
of its shortest (the first edge wins ties); any other p the average of its
edges' normals weighted by L**p, rescaled to length 1 when ``unit_length``
(the selection modes ignore ``unit_length``). A node that no edge touches
gets (0, 0).

Parameters
----------
pos : (n, 2) float64 array
    Node coordinates.
edges : (m, 2) uint32 array
    Edges (start node, end node); further columns are ignored.
weight_exponent : float, default 1.0
    Exponent of the edge-length weights; +-inf select longest / shortest.
unit_length : bool, default True
    Rescale the averaged normals to length 1.

Returns
-------
(n, 2) float64 array
    The normal of each node; empty when ``pos`` or ``edges`` is empty.
)",
    forms_of("normals")};

// With params 0, 1, 3, a new parameter of 2 lies halfway along the second segment. A new parameter
// of 1 already meets the end of the first segment and so gives the second polyline node exactly.
Function const kInterpolateCoordinates{
    "interpolate_coordinates",
    R"(interpolate_coordinates(pos, indices, params, new_indices, new_params) -> ndarray

Places nodes on a polyline by parameter. The polyline is the chain of nodes
``indices`` with the non-decreasing parameters ``params``; each node
``new_indices[k]`` is moved to the point of the polyline at ``new_params[k]``
(non-decreasing): linear interpolation inside the first segment whose end
parameter is not below it. A parameter at or below ``params[0]`` gives the
first polyline node, one above the last parameter the last node, one equal to
a run of equal parameters the first node of the run. Placements run in order,
so a new index that is also a polyline node moves it for the placements after
it.

Parameters
----------
pos : (n, dim) float64 array
    Node coordinates; not modified.
indices : (k,) uint32 array
    The polyline's nodes, in order.
params : (k,) float64 array
    Their parameters, non-decreasing.
new_indices : (r,) uint32 array
    The nodes to place.
new_params : (r,) float64 array
    Their parameters, non-decreasing.

Returns
-------
(n, dim) float64 array
    A copy of ``pos`` with the rows ``new_indices`` placed.
)",
    forms_of("interpolate_coordinates")};

// Because the tangents are rescaled, a neighbour affects only the direction at an end, not the
// strength. With a segment of length 1 and |i2 - i0| = 3, the start tangent is (i2 - i0) / 3.
Function const kSplinePoint{"spline_point",
                            R"(spline_point(pos, i0, i1, i2, i3, t) -> ndarray

Evaluates the spline through a chain of nodes on one segment: the cubic from
node ``i1`` to node ``i2`` whose end tangents are the chords (i2 - i0) and
(i3 - i1) rescaled to the chord length |i2 - i1|. ``i0 == i1`` leaves the
start free and ``i3 == i2`` the end (the segment is then a quadratic, or a
line when both are free); an end is also free when its tangent's dot product
with the chord is at most 1e-4 times the squared chord length. Coincident end
nodes give that node for every t.

Parameters
----------
pos : (n, dim) float64 array
    Node coordinates, dim 2 or 3 (chooses the 2D or 3D spline).
i0, i1, i2, i3 : int
    Node before, start, end and node after.
t : float or (k,) float64 array
    Local parameter: [0, 1] runs from ``i1`` to ``i2``; other values
    extrapolate the same polynomial.

Returns
-------
(dim,) float64 array for a scalar t, (k, dim) for an array of t.
)",
    forms_of("spline_point")};

// Shows the order the wrappers in this file follow: convert the arguments, run the library with
// the GIL released, check the status, then hand the result to NumPy. The Arg objects stay in scope
// throughout because they hold the arrays whose memory the library reads.
py::array curvatures(py::handle pos_in, py::handle indices_in) {
  auto pos = real_table(pos_in, "pos", "(n, dim)");
  auto indices = id_vector(indices_in, "indices");
  Reals out;
  int status;
  {
    // The inner block limits the release to the library call. Converting arguments, raising errors
    // and building arrays all touch Python objects and need the GIL, which returns when the block
    // closes.
    py::gil_scoped_release nogil;
    status = lib::curvatures(pos.value, indices.value, out);
  }
  check(status, kCurvatures);
  // Moving out lets the array take over the result's storage instead of duplicating it.
  return to_numpy(std::move(out));
}

// No lengths are compared between params, edges and derivatives here; the library's status is the
// only verdict this wrapper acts on.
py::array parametric_curvatures(py::handle params_in, py::handle edges_in,
                                py::handle derivatives_in) {
  auto params = real_vector(params_in, "params");
  auto edges = id_table(edges_in, "edges");
  auto derivatives = real_table(derivatives_in, "derivatives", "(n, dim)");
  Reals out;
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::parametric_curvatures(params.value, edges.value, derivatives.value, out);
  }
  check(status, kParametricCurvatures);
  return to_numpy(std::move(out));
}

py::array normals(py::handle pos_in, py::handle edges_in, double weight_exponent,
                  bool unit_length) {
  auto pos = real_table(pos_in, "pos", "(n, 2)");
  auto edges = id_table(edges_in, "edges");
  // Infinite exponents ask for the selection modes, which the library keys
  // on the largest double.
  if (std::isinf(weight_exponent)) weight_exponent = std::copysign(kLargestDouble, weight_exponent);
  RealTable out;
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::normals(pos.value, edges.value, weight_exponent, unit_length, out);
  }
  check(status, kNormals);
  return to_numpy(std::move(out));
}

py::array interpolate_coordinates(py::handle pos_in, py::handle indices_in, py::handle params_in,
                                  py::handle new_indices_in, py::handle new_params_in) {
  auto pos = real_table(pos_in, "pos", "(n, dim)");
  auto indices = id_vector(indices_in, "indices");
  auto params = real_vector(params_in, "params");
  auto new_indices = id_vector(new_indices_in, "new_indices");
  auto new_params = real_vector(new_params_in, "new_params");
  // The library call takes out as both input and output. pos.value may be a view of the caller's
  // array, so passing it directly would write the placements there. An owned table can also be
  // handed to NumPy at the end without another copy.
  RealTable out = owned(pos.value);  // placed in a copy: the caller's pos stays
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::interpolate_coordinates(out, indices.value, params.value, new_indices.value,
                                          new_params.value);
  }
  check(status, kInterpolateCoordinates);
  return to_numpy(std::move(out));
}

// Evaluates one point per parameter into a table with N rows and a column for each t, which
// to_numpy turns into an array of shape (k, N). N must match the row count of pos, which
// spline_point uses to choose the instantiation.
template <int N>
py::array spline_points(RealTable const& pos, unsigned int const (&ids)[4], Reals const& t,
                        bool scalar) {
  RealTable out(N, t.size());
  // The constructor returns no status, so a table that did not get its storage is recognised by
  // its column count. This has to be settled before the loop writes to out.
  if (out.cols() != t.size()) check(-199, kSplinePoint);
  int status = 0;
  {
    py::gil_scoped_release nogil;
    tavix::vector_fixed<double, N> p;
    // The loop ends at the first nonzero status, so that status is the one check receives and
    // later parameters cannot overwrite it.
    for (std::size_t k = 0; k < t.size() && status == 0; ++k) {
      status = lib::spline_point(pos, ids[0], ids[1], ids[2], ids[3], t[k], p);
      for (int i = 0; i < N; ++i) out(i, k) = p[i];
    }
    // With no parameters the loop never calls the library, and bad node indices would go
    // unreported. This single evaluation at 0.0 is made only for its status; the point is dropped
    // and the result stays empty.
    if (t.size() == 0) status = lib::spline_point(pos, ids[0], ids[1], ids[2], ids[3], 0.0, p);
  }
  check(status, kSplinePoint);
  py::array result = to_numpy(std::move(out));
  // A scalar t was evaluated as a list of one, so the (1, N) result is flattened to (N,). For an
  // array of one parameter the shape stays (1, N).
  return scalar ? py::array(result.attr("reshape")(N)) : result;
}

py::array spline_point(py::handle pos_in, py::handle i0, py::handle i1, py::handle i2,
                       py::handle i3, py::handle t_in) {
  auto pos = real_table(pos_in, "pos", "(n, dim)");
  // as_uint checks only that each index fits 32 bits. The braces evaluate left to right, so when
  // several are invalid the error names the first.
  unsigned int const ids[4] = {as_uint(i0, "i0"), as_uint(i1, "i1"), as_uint(i2, "i2"),
                               as_uint(i3, "i3")};
  // A scalar t (a number or a 0-d array) gives one point, an array of t a row each.
  bool scalar = false;
  // t is brought to one dimension because real_vector accepts nothing else, while scalar remembers
  // how it was given. For example, 0.5 becomes the tuple (0.5,) and a 0-d array is reshaped to one
  // element; lists and 1-D arrays go through as they are.
  py::object t_obj = py::reinterpret_borrow<py::object>(t_in);
  if (py::isinstance<py::array>(t_in)) {
    scalar = py::reinterpret_borrow<py::array>(t_in).ndim() == 0;
    if (scalar) t_obj = t_obj.attr("reshape")(1);
  } else if (!PySequence_Check(t_in.ptr())) {
    scalar = true;
    t_obj = py::make_tuple(t_in);
  }
  auto t = real_vector(t_obj, "t");
  // Every row count other than 3 takes the 2D path, including the 0 rows that an empty list for
  // pos produces.
  if (pos.value.rows() == 3) return spline_points<3>(pos.value, ids, t.value, scalar);
  return spline_points<2>(pos.value, ids, t.value, scalar);
}

}  // namespace

// The py::arg names become the Python keyword names, and they are matched to the C++ parameters by
// position, so both must be reordered together.
void register_curve(py::module_& m) {
  def(m, kCurvatures, &curvatures, py::arg("pos"), py::arg("indices"));
  def(m, kParametricCurvatures, &parametric_curvatures, py::arg("params"), py::arg("edges"),
      py::arg("derivatives"));
  // These defaults are repeated in the signature and parameter list of the kNormals text, which
  // must change with them.
  def(m, kNormals, &normals, py::arg("pos"), py::arg("edges"), py::arg("weight_exponent") = 1.0,
      py::arg("unit_length") = true);
  def(m, kInterpolateCoordinates, &interpolate_coordinates, py::arg("pos"), py::arg("indices"),
      py::arg("params"), py::arg("new_indices"), py::arg("new_params"));
  def(m, kSplinePoint, &spline_point, py::arg("pos"), py::arg("i0"), py::arg("i1"), py::arg("i2"),
      py::arg("i3"), py::arg("t"));
}

}  // namespace filum_python
