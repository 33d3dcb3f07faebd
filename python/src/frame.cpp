// Frame: connectivity conversions, flip, reorientation, sort, length.
#include "binding.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Each Function constant keeps a Python name and docstring together with the forms whose reasons
// put a failure status into words. The same constant goes to def in register_frame and to check in
// the wrapper below, so the help text and the error text share one source.
Function const kIndicesToConnectE2{"indices_to_connectE2",
                                   R"(indices_to_connectE2(indices) -> ndarray

The n - 1 consecutive edges (indices[k], indices[k+1]) of the line
``indices``. The node indices themselves are not validated.

Parameters
----------
indices : (n,) uint32 array
    Node indices in order along the line.

Returns
-------
(n - 1, 2) uint32 array
    One edge (start, end) per row; (0, 2) for an empty line.
)",
    forms_of("indices_to_connectE2")};

Function const kIndicesToConnectE3{
    "indices_to_connectE3",
    R"(indices_to_connectE3(indices) -> ndarray

The (n - 1)/2 three-node edges (indices[2e], indices[2e+2], indices[2e+1])
of the line ``indices``: the two end nodes, then the middle node.

Parameters
----------
indices : (n,) uint32 array
    Node indices along the line, n odd and at least 3 (or 0).

Returns
-------
((n - 1)/2, 3) uint32 array
    One edge (start, end, middle) per row; (0, 3) for an empty line.
)",
    forms_of("indices_to_connectE3")};

Function const kE3To2E2{"E3_to_2E2",
                        R"(E3_to_2E2(edges3) -> ndarray

Splits every three-node edge (a, b, mid) into the edges (a, mid) and
(mid, b), in that order.

Parameters
----------
edges3 : (m, 3) uint32 array
    Three-node edges (start, end, middle).

Returns
-------
(2m, 2) uint32 array
    The two-node edges.
)",
    forms_of("E3_to_2E2")};

// With p = 10 nodes and extra_nodes = 2, edge 1 gets nodes 10 + 1*2 + 0 = 12 and 13, at 1/3 and
// 2/3 of the way from its start. The numbering depends on edge order, so the same edges in another
// order give other node numbers.
Function const kConvertE2{
    "convert_E2",
    R"(convert_E2(pos, edges, extra_nodes) -> (pos, edges)

Inserts ``extra_nodes`` evenly spaced new nodes into every edge. With p the
row count of ``pos``, edge j gets the nodes q = p + j*extra_nodes + k
(k = 0 .. extra_nodes-1) at pos[a] + (k+1)/(extra_nodes+1) * (pos[b] - pos[a]);
inserted nodes are never shared between edges.

Parameters
----------
pos : (p, dim) float64 array
    Node coordinates, dim 2 or 3.
edges : (m, k) uint32 array, k >= 2
    Columns 0 and 1 are the edges (start, end).
extra_nodes : int
    Nodes to insert per edge; 0 changes nothing.

Returns
-------
pos : (p + m*extra_nodes, dim) float64 array
    ``pos`` followed by the new nodes.
edges : (m, extra_nodes + 2) uint32 array
    Columns 0 and 1 the end nodes, then the new nodes from start to end
    (a copy of ``edges`` when nothing is inserted).
)",
    forms_of("convert_E2")};

Function const kFlip{"flip",
                     R"(flip(edges) -> ndarray

Reverses every edge: swaps its start and end node.

Parameters
----------
edges : (m, 2) uint32 array

Returns
-------
(m, 2) uint32 array
    The reversed edges (``edges`` itself is not modified).
)",
    forms_of("flip")};

Function const kMeshReorient{
    "mesh_reorient",
    R"(mesh_reorient(edges, neighbors=None, start=0, all_components=False) -> (edges, neighbors, reversed)

Orients the edges consistently along their chains, so that the end node of
an edge is the start node of the next, taking edge ``start`` as the
reference: a breadth-first walk over the edge adjacency reverses every
reached edge that disagrees with the already oriented edge that reaches it,
and swaps that edge's two ``neighbors`` entries with it.

Parameters
----------
edges : (m, 2) uint32 array
    Edges (start node, end node).
neighbors : (m, 2) uint32 array or None, default None
    Edge adjacency: column 0 the edge across the end node, column 1 the edge
    across the start node, a value not below m for none. None builds it from
    ``edges`` (preferring, where more than two edges meet, the edge that
    continues this one's direction, then the lowest index).
start : int, default 0
    The reference edge; it is never reversed.
all_components : bool, default False
    False: only the part reached from ``start``; True: further parts too,
    each seeded by its lowest not yet visited edge above ``start`` (a part
    whose edges all lie below ``start`` is reached only through adjacency).

Returns
-------
edges : (m, 2) uint32 array
    The reoriented edges.
neighbors : (m, 2) uint32 array
    The adjacency, kept in step with them.
reversed : int
    The number of edges reversed.
)",
    forms_of("mesh_reorient")};

Function const kSort{"sort",
                     R"(sort(keys, values) -> (keys, values)

Sorts the records (keys[i], values[i]) in ascending order of the pair
(key, value). NaN keys sort after every number, +inf included, in order of
their values; -0 and +0 are equal keys.

Parameters
----------
keys : (n,) float64 array
values : (n,) uint32 array

Returns
-------
keys : (n,) float64 array
values : (n,) uint32 array
    The sorted records (the arguments are not modified).
)",
    forms_of("sort")};

Function const kLength{
    "length",
    R"(length(pos, line) -> float

Total length of a polyline given by its node indices (every segment counted,
also when the line goes back and forth), or of a set of edges (each row
counted once; shared nodes and repeated edges are not detected).

Parameters
----------
pos : (p, dim) float64 array
    Node coordinates, dim 2 or 3.
line : (n,) uint32 array of node indices, or (m, 2) uint32 array of edges
    The polyline (at least 2 nodes), or the edges (possibly none: length 0).

Returns
-------
float
    The length.
)",
    forms_of("length")};

// Tables hold one item per column here and one per row in Python: out starts as 2 rows by 0
// columns and comes back as an (n - 1, 2) array. The library call gives out its columns.
py::array indices_to_connectE2(py::handle indices_in) {
  auto indices = id_vector(indices_in, "indices");
  IdTable out(2, 0);
  int status;
  {
    // The interpreter lock is given up for the library call alone. The braces end the guard before
    // check, which may raise a Python exception, and before to_numpy, which creates a Python
    // object; both need the lock.
    py::gil_scoped_release nogil;
    status = lib::indices_to_connectE2(indices.value, out);
  }
  check(status, kIndicesToConnectE2);
  // out is handed over by move and must not be read after this line.
  return to_numpy(std::move(out));
}

py::array indices_to_connectE3(py::handle indices_in) {
  auto indices = id_vector(indices_in, "indices");
  IdTable out(3, 0);
  int status;
  {
    py::gil_scoped_release nogil;
    // The line (4, 8, 5, 9, 6) gives the edges (4, 5, 8) and (5, 6, 9): each edge starts on the
    // node that ended the one before, with the middle node stored last.
    status = lib::indices_to_connectE3(indices.value, out);
  }
  check(status, kIndicesToConnectE3);
  return to_numpy(std::move(out));
}

// Column order matters in the input: the middle node is read from the third place, as
// indices_to_connectE3 writes it. The edge (4, 5, 8) becomes (4, 8) and (8, 5).
py::array E3_to_2E2(py::handle edges3_in) {
  auto edges3 = id_table(edges3_in, "edges3", "(m, 3)");
  IdTable out(2, 0);
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::E3_to_2E2(edges3.value, out);
  }
  check(status, kE3To2E2);
  return to_numpy(std::move(out));
}

// pos and edges are both input and result of the library call. With 10 nodes, 3 edges and 2 extra
// nodes the caller gets 16 nodes and a (3, 4) edge array.
py::tuple convert_E2(py::handle pos_in, py::handle edges_in, py::handle extra_in) {
  auto pos = real_table(pos_in, "pos", "(p, dim)");
  // The edges are rewritten (and may fit in the caller's array when it has
  // spare columns), so they are copied; pos only grows, which moves it out
  // of the caller's array before the first write.
  IdTable edges = owned(id_table(edges_in, "edges", "(m, 2)").value);
  // Converted while the interpreter lock is still held, since extra_in is a Python object and the
  // block below runs without the lock.
  unsigned int const extra = as_uint(extra_in, "extra_nodes");
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::convert_E2(pos.value, edges, extra);
  }
  check(status, kConvertE2);
  return py::make_tuple(to_numpy(std::move(pos.value)), to_numpy(std::move(edges)));
}

py::array flip(py::handle edges_in) {
  auto edges = id_table(edges_in, "edges", "(m, 2)");
  // The library flips in place, so it works on an owned copy; passing edges.value itself would put
  // the caller's array at risk of being rewritten.
  IdTable out = owned(edges.value);
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::flip(out);
  }
  check(status, kFlip);
  return to_numpy(std::move(out));
}

py::tuple mesh_reorient(py::handle edges_in, py::handle neighbors_in, py::handle start_in,
                        bool all_components) {
  auto edges_arg = id_table(edges_in, "edges", "(m, 2)");
  unsigned int const start = as_uint(start_in, "start");
  IdTable edges = owned(edges_arg.value);
  // Settled before the lock is released; the flag then replaces the Python handle inside the
  // block.
  bool const build_neighbors = neighbors_in.is_none();
  IdTable neighbors;
  // An owned copy, because the walk swaps entries of the adjacency whenever it reverses an edge.
  if (!build_neighbors) neighbors = owned(id_table(neighbors_in, "neighbors", "(m, 2)").value);
  // Starts at 0 so that the walk also runs when the caller supplied the adjacency and no build
  // step sets a status.
  int status = 0;
  {
    py::gil_scoped_release nogil;
    // Built from the edges by the mesh-tools service when the caller has
    // none; its -1 (edges with too few columns) is the walk's -1 too.
    if (build_neighbors)
      status = tavix::retis::get_neighbors(edges, tavix::retis::EDGE2, false, neighbors);
    // A failed build skips the walk and leaves its own status for check. After a walk that
    // succeeds, status is the number of reversed edges, so a positive value is a result and not an
    // error.
    if (status == 0) status = lib::mesh_reorient(edges, neighbors, start, all_components ? 1 : 0);
  }
  check(status, kMeshReorient);
  // For the edges (0, 1) and (2, 1) with start 0, both end on node 1, so the second becomes (1, 2)
  // and the last item returned is 1.
  return py::make_tuple(to_numpy(std::move(edges)), to_numpy(std::move(neighbors)), status);
}

// Both columns are copied because the library reorders them in place, moving key and value
// together. Keys (2, 1, 1) with values (5, 9, 3) come back as (1, 1, 2) and (3, 9, 5).
py::tuple sort(py::handle keys_in, py::handle values_in) {
  Reals keys = owned(real_vector(keys_in, "keys").value);
  Ids values = owned(id_vector(values_in, "values").value);
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::sort(keys, values);
  }
  check(status, kSort);
  return py::make_tuple(to_numpy(std::move(keys)), to_numpy(std::move(values)));
}

double length(py::handle pos_in, py::handle line_in) {
  auto pos = real_table(pos_in, "pos", "(p, dim)");
  double len = 0.0;
  int status;
  py::array const line_arr = as_array(line_in, "line");
  // The rank alone selects the meaning: shape (2,) is a polyline of two nodes, shape (1, 2) is one
  // edge. An array of any rank other than 2 goes to the vector branch.
  bool const edges = line_arr.ndim() == 2;
  if (edges) {
    auto line = id_table(line_arr, "line", "(m, 2)");
    // Declared after line on purpose: locals are destroyed in reverse order, so the lock is taken
    // back before line, which may hold a Python array, is released. The other branch keeps the
    // same order.
    py::gil_scoped_release nogil;
    status = lib::length(pos.value, line.value, len);
  } else {
    auto line = id_vector(line_arr, "line");
    py::gil_scoped_release nogil;
    status = lib::length(pos.value, line.value, len);
  }
  // The form index picks the wording that fits the input: 1 for edges, 0 for a polyline.
  check(status, kLength, edges ? 1 : 0);
  return len;
}

}  // namespace

// The defaults given here must agree with the signatures written in the docstrings. Most arguments
// arrive as plain handles and are converted inside the wrappers, which lets those name the
// argument in their errors; all_components is converted by pybind11.
void register_frame(py::module_& m) {
  def(m, kIndicesToConnectE2, &indices_to_connectE2, py::arg("indices"));
  def(m, kIndicesToConnectE3, &indices_to_connectE3, py::arg("indices"));
  def(m, kE3To2E2, &E3_to_2E2, py::arg("edges3"));
  def(m, kConvertE2, &convert_E2, py::arg("pos"), py::arg("edges"), py::arg("extra_nodes"));
  def(m, kFlip, &flip, py::arg("edges"));
  def(m, kMeshReorient, &mesh_reorient, py::arg("edges"), py::arg("neighbors") = py::none(),
      py::arg("start") = 0, py::arg("all_components") = false);
  def(m, kSort, &sort, py::arg("keys"), py::arg("values"));
  def(m, kLength, &length, py::arg("pos"), py::arg("line"));
}

}  // namespace filum_python
