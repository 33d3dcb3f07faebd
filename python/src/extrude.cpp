// Extrusion: extrude_translate, extrude_rotate, subdivide.
#include "binding.h"

namespace filum_python {
namespace {

namespace lib = tavix::filum;

// Forms of both extrusions, in the order of their rows in the status table.
enum Form : std::size_t { kPointCount, kPointSizes, kNodeCount, kNodeSizes, kNodeCount3d };

// forms_of runs while this object is being initialised. That works across source files because the
// status table it reads is constexpr and so needs no run-time initialisation. The resulting
// variants are indexed by Form, whose last value, kNodeCount3d, is not used for translation.
Function const kExtrudeTranslate{
    "extrude_translate",
    R"(extrude_translate(pos, start, vector, nefs) -> (pos, indices)
extrude_translate(pos, start, vector, h0, h1, force_even=False) -> (pos, indices)

A straight line of new nodes from ``start`` to ``start + vector``.

With a point ``start`` the point itself becomes a new node c (the row count
of ``pos``), followed by the new nodes c+1 .. c+e, the last one at
``start + vector`` up to rounding; the line is c, c+1, .., c+e. With a node
index ``start`` (an int) the existing node is the first of the line, which is
start, c, .., c+e-1, the last new node at that node + ``vector``.

The element count e is ``nefs`` (0: nothing to do, the line is empty), or is
derived from the sizes ``h0`` at the start and ``h1`` at the end: the length
measured in a size varying linearly from h0 to h1, rounded at the geometric
mean of the neighbouring counts (to an even count with ``force_even``), at
least 1; element lengths then grow geometrically from about h0 to about h1.

Parameters
----------
pos : (n, dim) float64 array or None
    Existing nodes; None (or an empty array) for none, with a point start.
start : (dim,) point or int
    Start point, or index of the start node.
vector : (dim,) float64 array
    The line's vector V, dim 2 or 3 (chooses the 2D or 3D form).
nefs : int
    Element count; give either nefs or both h0 and h1, by position or by
    keyword.
h0, h1 : float
    Sizes at the start and at the end, positive and finite.
force_even : bool, default False
    With h0 and h1: round to an even element count.

Returns
-------
pos : (n + r, dim) float64 array
    ``pos`` followed by the r new nodes (a copy of it when r is 0).
indices : (k,) uint32 array
    The line's node indices, first to last.
)",
    forms_of("extrude_translate")};

// Uses all five values of Form: the 3D node form with a count has variants of its own because it
// rejects nefs = 0, which the 2D one accepts.
Function const kExtrudeRotate{
    "extrude_rotate",
    R"(extrude_rotate(pos, start, center, rotation, nefs) -> (pos, indices)
extrude_rotate(pos, start, center, rotation, h0, h1, force_even=False) -> (pos, indices)

A circular arc of new nodes: ``start`` turned about ``center`` by
``rotation``. In 2D ``rotation`` is the angle in radians (positive from the
x axis towards the y axis); in 3D it is the rotation vector W: the arc turns
about the axis through ``center`` along W by |W| radians, right-handed.

With a point ``start`` the point itself becomes a new node c (the row count
of ``pos``), followed by the new nodes c+1 .. c+e at equal angular steps, the
last one at the start turned by the whole angle (a full turn ends on a new
node on top of the start: nodes are never merged); the arc is c, .., c+e.
With a node index ``start`` the existing node begins the arc, which is
start, c, .., c+e-1.

The element count e is ``nefs`` (0: nothing to do, except in the 3D node
form, which rejects it), or is derived from the sizes ``h0`` at the start and
``h1`` at the end over the arc length, as in :func:`extrude_translate`.

Parameters
----------
pos : (n, dim) float64 array or None
    Existing nodes; None (or an empty array) for none, with a point start.
start : (dim,) point or int
    Start point, or index of the start node.
center : (dim,) float64 array
    Centre of the rotation (a point of the axis in 3D), dim 2 or 3 (chooses
    the 2D or 3D form).
rotation : float (2D) or (3,) float64 array (3D)
    Angle, or rotation vector W.
nefs : int
    Element count; give either nefs or both h0 and h1, by position or by
    keyword.
h0, h1 : float
    Sizes at the start and at the end of the arc, positive and finite.
force_even : bool, default False
    With h0 and h1: round to an even element count.

Returns
-------
pos : (n + r, dim) float64 array
    ``pos`` followed by the r new nodes (a copy of it when r is 0).
indices : (k,) uint32 array
    The arc's node indices, first to last.
)",
    forms_of("extrude_rotate")};

/// How the caller asked for the element count.
struct Count {
  // Tells which of the other fields count: nefs when false, and h0, h1 and force_even when true.
  // count_of fills the unused ones with 0 or false.
  bool by_sizes;
  unsigned int nefs;
  double h0, h1;
  bool force_even;
};

/// The count arguments: positional after the geometry, as in the C++
/// overloads (nefs; or h0, h1[, force_even]), or by keyword.
Count count_of(py::args const& rest, py::handle nefs_kw, py::handle h0_kw, py::handle h1_kw,
               py::handle force_even_kw, char const* fn) {
  // The slots start from the keyword values, and None means "not given". The positional values are
  // then put into the slots that are still empty.
  py::object nefs = py::reinterpret_borrow<py::object>(nefs_kw);
  py::object h0 = py::reinterpret_borrow<py::object>(h0_kw);
  py::object h1 = py::reinterpret_borrow<py::object>(h1_kw);
  py::object even = py::reinterpret_borrow<py::object>(force_even_kw);
  // Refuses a slot that already holds a keyword value. An explicit None is the same as leaving the
  // keyword out, but force_even=False together with a third positional value is an error, since
  // False is not None.
  auto take = [fn](py::object& slot, py::handle value, char const* name) {
    if (!slot.is_none()) throw py::type_error(std::string(fn) + ": got two values for " + name);
    slot = py::reinterpret_borrow<py::object>(value);
  };
  switch (rest.size()) {
    case 0:
      break;
    // A single value is read as nefs whatever its type, so h0 cannot be given by position with h1
    // by keyword: that ends in the "not both" error below.
    case 1:
      take(nefs, rest[0], "nefs");
      break;
    // Takes the third value and falls through for the first two: (0.1, 0.5, True) sets force_even,
    // then h0 = 0.1 and h1 = 0.5.
    case 3:
      take(even, rest[2], "force_even");
      [[fallthrough]];
    case 2:
      take(h0, rest[0], "h0");
      take(h1, rest[1], "h1");
      break;
    default:
      throw py::type_error(std::string(fn) +
                           ": after the geometry give nefs, or h0, h1 and "
                           "optionally force_even");
  }
  // None counts as false here, so an explicit force_even=False is accepted along with nefs; only a
  // true value is refused there.
  bool const force_even = !even.is_none() && even.cast<bool>();
  // One size is enough to choose the size form, so that a lone h0 or h1 reaches the "go together"
  // message instead of being reported as a missing count.
  bool const sizes = !h0.is_none() || !h1.is_none();
  if (!nefs.is_none() && sizes)
    throw py::type_error(std::string(fn) + ": give either nefs or h0 and h1, not both");
  if (nefs.is_none() && !sizes) throw py::type_error(std::string(fn) + ": give nefs, or h0 and h1");
  if (sizes && (h0.is_none() || h1.is_none()))
    throw py::type_error(std::string(fn) + ": h0 and h1 go together");
  if (!sizes && force_even)
    throw py::type_error(std::string(fn) + ": force_even applies to the h0 and h1 form");
  // Conversion to numbers waits until the combination of arguments is known to be valid, so a
  // wrong combination is reported before a wrong type.
  if (sizes) return {true, 0, as_real(h0, "h0"), as_real(h1, "h1"), force_even};
  return {false, as_uint(nefs, "nefs"), 0.0, 0.0, false};
}

// Decides between the two meanings of start: 3 is the existing node 3, while [3.0, 0.0] is a new
// point.
bool is_node_index(py::handle start) { return is_integer_scalar(start); }

/// The coordinates to append to: the caller's array (read in place; the
/// first appended node moves them into storage of the call's own), or an
/// empty dim-row matrix for None.
Arg<RealTable> growing_pos(py::handle pos_in, int dim) {
  if (!pos_in.is_none()) return real_table(pos_in, "pos", "(n, dim)");
  // The owner is a dummy array of length zero, as there is no caller's array to keep alive. The
  // resize below matters although it adds no nodes: it gives the matrix its dim rows, so that
  // appended columns have the right height.
  Arg<RealTable> empty{py::array_t<double>(0), {}};
  empty.value.resize(static_cast<std::size_t>(dim), 0);
  return empty;
}

py::tuple result(RealTable&& pos, Ids&& indices) {
  return py::make_tuple(to_numpy(std::move(pos)), to_numpy(std::move(indices)));
}

// N is the dimension, 2 or 3. Everything that reads a Python object (the vector, pos and start) is
// converted before the GIL is released, and the lock is back when the branch ends, which check()
// and result() need.
template <int N>
py::tuple translate(py::handle pos_in, py::handle start, py::handle vector_in, Count const& c) {
  auto const V = point<N>(vector_in, "vector");
  auto pos = growing_pos(pos_in, N);
  Ids out;
  int status;
  if (is_node_index(start)) {
    unsigned int const N0 = as_uint(start, "start");
    py::gil_scoped_release nogil;
    // The C++ overload follows from the argument types: an unsigned N0 selects the node form and a
    // fixed vector P0 the point form, while h0, h1 and force_even in place of nefs select the size
    // form.
    status = c.by_sizes ? lib::extrude_translate(pos.value, N0, V, c.h0, c.h1, c.force_even, out)
                        : lib::extrude_translate(pos.value, N0, V, c.nefs, out);
  } else {
    auto const P0 = point<N>(start, "start");
    py::gil_scoped_release nogil;
    status = c.by_sizes ? lib::extrude_translate(pos.value, P0, V, c.h0, c.h1, c.force_even, out)
                        : lib::extrude_translate(pos.value, P0, V, c.nefs, out);
  }
  bool const node = is_node_index(start);
  // The variant has to name the overload that was called, because each form has its own rows in
  // the table and the same status may stand for a different argument in another one.
  check(status, kExtrudeTranslate,
        node ? (c.by_sizes ? kNodeSizes : kNodeCount) : (c.by_sizes ? kPointSizes : kPointCount));
  // Reached only when check() did not throw. After a rejected call the working copy of the
  // coordinates is dropped and Python gets no partial result.
  return result(std::move(pos.value), std::move(out));
}

py::tuple extrude_translate(py::handle pos, py::handle start, py::handle vector, py::args rest,
                            py::handle nefs, py::handle h0, py::handle h1, py::handle force_even) {
  Count const c = count_of(rest, nefs, h0, h1, force_even, "extrude_translate");
  // The dimension comes from vector and not from pos, which may be None. A result other than 3
  // goes to the 2D instance.
  if (point_dim(vector, "vector") == 3) return translate<3>(pos, start, vector, c);
  return translate<2>(pos, start, vector, c);
}

// Declared without a body, so an instance for a dimension other than 2 or 3 does not compile. The
// two specialisations return different types, a double and a vector, and these pick the library's
// 2D or 3D overload in rotate.
template <int N>
struct Rotation;
template <>
struct Rotation<2> {
  static double of(py::handle r) {
    // Catches a 3D rotation vector passed along with a 2D center and says what was expected. numpy
    // arrays are refused whatever their rank, a zero-dimensional one included; a plain number goes
    // on to as_real.
    if (PySequence_Check(r.ptr()) || py::isinstance<py::array>(r))
      throw py::type_error("rotation: expected an angle (a float) in 2D");
    return as_real(r, "rotation");
  }
};
template <>
struct Rotation<3> {
  static tavix::vector_fixed<double, 3> of(py::handle r) { return point<3>(r, "rotation"); }
};

template <int N>
py::tuple rotate(py::handle pos_in, py::handle start, py::handle center_in, py::handle rotation_in,
                 Count const& c) {
  auto const C = point<N>(center_in, "center");
  auto const R = Rotation<N>::of(rotation_in);
  // pos is opened last, after center and rotation have been converted, and before the GIL is
  // released in either branch below.
  auto pos = growing_pos(pos_in, N);
  Ids out;
  int status;
  // Computed once, while the GIL is held, and used again below to find the variant.
  bool const node = is_node_index(start);
  if (node) {
    unsigned int const N0 = as_uint(start, "start");
    py::gil_scoped_release nogil;
    status = c.by_sizes ? lib::extrude_rotate(pos.value, N0, C, R, c.h0, c.h1, c.force_even, out)
                        : lib::extrude_rotate(pos.value, N0, C, R, c.nefs, out);
  } else {
    auto const P0 = point<N>(start, "start");
    py::gil_scoped_release nogil;
    status = c.by_sizes ? lib::extrude_rotate(pos.value, P0, C, R, c.h0, c.h1, c.force_even, out)
                        : lib::extrude_rotate(pos.value, P0, C, R, c.nefs, out);
  }
  // The variant is worked out in two steps: the point forms first, then the node forms over them.
  // A node start with nefs gives kNodeCount3d for N = 3 and kNodeCount for N = 2; with sizes both
  // dimensions share kNodeSizes.
  std::size_t form = c.by_sizes ? kPointSizes : kPointCount;
  if (node) form = c.by_sizes ? kNodeSizes : (N == 3 ? kNodeCount3d : kNodeCount);
  check(status, kExtrudeRotate, form);
  return result(std::move(pos.value), std::move(out));
}

py::tuple extrude_rotate(py::handle pos, py::handle start, py::handle center, py::handle rotation,
                         py::args rest, py::handle nefs, py::handle h0, py::handle h1,
                         py::handle force_even) {
  Count const c = count_of(rest, nefs, h0, h1, force_even, "extrude_rotate");
  // As vector does for a translation, center chooses the dimension. The rotation is then read
  // accordingly, as an angle or as a vector, so a 3D center with a plain angle fails in point<3>.
  if (point_dim(center, "center") == 3) return rotate<3>(pos, start, center, rotation, c);
  return rotate<2>(pos, start, center, rotation, c);
}

Function const kSubdivide{
    "subdivide",
    R"(subdivide(params, sizes, indices, round_up=False, force_even=False, nefs_min=1, nefs_max=None) -> (params, sizes, indices)

Re-meshes a line known only by a parameter and a size (in parameter units) at
each of its points. The line is the points ``indices`` (entries of
``params`` and ``sizes``), measured in its local size (linear between
neighbouring points); the element count is that measure rounded at the
geometric mean of the neighbouring counts (to a multiple of 2 with
``force_even``), at least 1, then kept within [nefs_min, nefs_max];
``round_up`` adds one element when the count falls short of the measure, and
``force_even`` one more when it is still odd, both possibly passing
``nefs_max``. The count - 1 new points, at equal steps of the measure, become
new entries p, p+1, .. (p = len(params)). Parameters may decrease along the
line.

Parameters
----------
params : (p,) float64 array
    Parameter of each point.
sizes : (p,) float64 array
    Size at each point.
indices : (n,) uint32 array
    The line's points, n >= 2.
round_up, force_even : bool, default False
nefs_min : int, default 1
nefs_max : int or None, default None (no limit)

Returns
-------
params, sizes : float64 arrays
    The arguments followed by the new points' parameters and sizes (copies
    when there are none).
indices : uint32 array
    The new line: indices[0], the new points, indices[-1] (the interior
    points of the input line are not part of it).
)",
    forms_of("subdivide")};

py::tuple subdivide(py::handle params_in, py::handle sizes_in, py::handle indices_in, bool round_up,
                    bool force_even, py::handle nefs_min_in, py::handle nefs_max_in) {
  // params and sizes are only appended to: the first new entry moves each
  // out of the caller's array.
  auto params = real_vector(params_in, "params");
  // Grows in step with params: the library appends one entry to each for every new point, so the
  // two stay parallel.
  auto sizes = real_vector(sizes_in, "sizes");
  auto indices = id_vector(indices_in, "indices");
  // Both bounds arrive as plain handles and are converted by the binding's own helpers, which are
  // given the argument names for their messages. None is allowed for nefs_max and means no limit.
  unsigned int const nefs_min = as_uint(nefs_min_in, "nefs_min");
  unsigned int const nefs_max = as_count_limit(nefs_max_in, "nefs_max");
  // The new line goes into a separate vector; the caller's indices are read and left as they were.
  Ids out;
  int status;
  {
    py::gil_scoped_release nogil;
    status = lib::subdivide(params.value, sizes.value, indices.value, round_up, force_even,
                            nefs_min, nefs_max, out);
  }
  // Runs after the inner block has ended, since raising a Python exception needs the GIL that the
  // block gave up.
  check(status, kSubdivide);
  return py::make_tuple(to_numpy(std::move(params.value)), to_numpy(std::move(sizes.value)),
                        to_numpy(std::move(out)));
}

}  // namespace

void register_extrude(py::module_& m) {
  // The defaults given here are the ones that apply; the signature in the docstring repeats them
  // by hand and has to be kept in step.
  def(m, kSubdivide, &subdivide, py::arg("params"), py::arg("sizes"), py::arg("indices"),
      py::arg("round_up") = false, py::arg("force_even") = false, py::arg("nefs_min") = 1,
      py::arg("nefs_max") = py::none());
  // The C++ function takes py::args after vector. It has no py::arg entry of its own, and pybind11
  // makes the parameters behind it keyword-only. Their defaults are None, force_even's too,
  // because count_of reads None as "not given".
  def(m, kExtrudeTranslate, &extrude_translate, py::arg("pos"), py::arg("start"), py::arg("vector"),
      py::arg("nefs") = py::none(), py::arg("h0") = py::none(), py::arg("h1") = py::none(),
      py::arg("force_even") = py::none());
  // The extra positional values start after rotation here, so the fifth positional argument is
  // nefs or h0, where for a translation it is the fourth.
  def(m, kExtrudeRotate, &extrude_rotate, py::arg("pos"), py::arg("start"), py::arg("center"),
      py::arg("rotation"), py::arg("nefs") = py::none(), py::arg("h0") = py::none(),
      py::arg("h1") = py::none(), py::arg("force_even") = py::none());
}

}  // namespace filum_python
