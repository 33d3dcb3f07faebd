// NumPy arrays to library containers and back.
#include <cstring>

#include "binding.h"

namespace filum_python {
namespace {

py::handle numpy() {
  // Looked up under the GIL without a static guard (a guard held across an
  // import that lets another thread in could deadlock), and kept for the
  // life of the process.
  static PyObject* np = nullptr;
  // release() gives up ownership without dropping the reference count, so the module stays alive
  // and the handle returned here is a borrowed one. A failed import throws before the assignment,
  // which leaves np null and lets the next call try again.
  if (np == nullptr) np = py::module_::import("numpy").release().ptr();
  return np;
}

// The Python error must be set first, because error_already_set takes over whatever error is
// pending when it is constructed. Being noreturn lets callers use it as the end of a branch
// without a return value.
[[noreturn]] void raise(PyObject* type, std::string const& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

[[noreturn]] void out_of_memory(char const* what) {
  raise(PyExc_MemoryError, std::string(what) + ": storage could not be had");
}

// Writes the shape as Python prints a tuple: (5,) with its trailing comma for one dimension, (3,
// 2) for two and () for a 0-d array.
std::string shape_of(py::array const& a) {
  std::string s = "(";
  for (py::ssize_t d = 0; d < a.ndim(); ++d) {
    if (d > 0) s += ", ";
    s += std::to_string(a.shape(d));
  }
  return s + (a.ndim() == 1 ? ",)" : ")");
}

std::string dtype_of(py::array const& a) { return py::str(a.dtype()).cast<std::string>(); }

// Readable in place: C-contiguous, and aligned for its element type (NumPy's
// NPY_ARRAY_ALIGNED flag).
constexpr int kAligned = 0x0100;
bool plain(py::array const& a) {
  return (a.flags() & py::array::c_style) != 0 && (a.flags() & kAligned) != 0;
}

// A C-contiguous, aligned copy of `a` in `dtype` (ascontiguousarray alone
// would hand back an unaligned array as it is).
py::array converted(py::array const& a, py::dtype const& dtype) {
  return numpy().attr("require")(a, dtype, "CA");
}

// Only the number of dimensions is compared. The shape argument is text for the message, so a
// table announced as (n, 2) still passes here with three columns.
void check_ndim(py::array const& a, char const* name, int ndim, char const* shape) {
  if (a.ndim() == ndim) return;
  raise(PyExc_ValueError, std::string(name) + ": expected a " + std::to_string(ndim) +
                              "-D array of shape " + shape + ", got shape " + shape_of(a));
}

// A C-contiguous, aligned, native float64 array of `ndim` dimensions: the
// argument itself when it already is one, else a converted copy. Integers and
// other real types convert; complex numbers, booleans and objects do not.
py::array real_array(py::handle obj, char const* name, int ndim, char const* shape) {
  py::array a = as_array(obj, name);
  // An empty list arrives as shape (0,), which the dimension check would refuse where a table is
  // wanted. Reshaping it first makes [] a valid table with no rows.
  if (a.size() == 0 && a.ndim() == 1 && ndim == 2) a = a.attr("reshape")(0, 0);
  check_ndim(a, name, ndim, shape);
  char const kind = a.dtype().kind();
  // An empty array skips the kind test, since it holds no value that could convert badly, whatever
  // dtype NumPy gave it.
  if (a.size() != 0 && kind != 'f' && kind != 'i' && kind != 'u')
    raise(PyExc_TypeError,
          std::string(name) + ": expected real numbers (float64), got dtype " + dtype_of(a));
  // Returning the argument itself means the views made later point into the caller's own memory. A
  // byte-swapped float64 array also has kind 'f', but it is not an array_t<double> and so goes on
  // to the conversion.
  if (py::isinstance<py::array_t<double>>(a) && plain(a)) return a;
  return converted(a, py::dtype::of<double>());
}

// The same for node indices: uint32, from any integer type whose values fit.
py::array id_array(py::handle obj, char const* name, int ndim, char const* shape) {
  py::array a = as_array(obj, name);
  if (a.size() == 0 && a.ndim() == 1 && ndim == 2) a = a.attr("reshape")(0, 0);
  check_ndim(a, name, ndim, shape);
  // Values that are already uint32 cannot be out of range, so this path skips the scan for the
  // minimum and maximum.
  if (py::isinstance<py::array_t<unsigned int>>(a) && plain(a)) return a;
  // Besides letting an empty float64 array from [] pass as no indices, this guard is needed
  // because NumPy's min and max raise on an empty array.
  if (a.size() != 0) {
    char const kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u')
      raise(
          PyExc_TypeError,
          std::string(name) + ": expected integer node indices (uint32), got dtype " + dtype_of(a));
    // The bounds are compared as Python integers, which do not wrap. The check has to come before
    // the conversion, where an int64 -1 would silently turn into the node index 4294967295.
    py::int_ const lo = a.attr("min")(), hi = a.attr("max")();
    if (lo < py::int_(0) || hi > py::int_(kNoCountLimit))
      raise(PyExc_ValueError,
            std::string(name) + ": node indices must lie in [0, 4294967295], got " +
                py::repr(lo).cast<std::string>() + " .. " + py::repr(hi).cast<std::string>());
  }
  return converted(a, py::dtype::of<unsigned int>());
}

// Views the array's memory without copying, with each NumPy row as one library column. A (5, 3)
// array becomes 3 rows by 5 columns with leading dimension 3, so a[j, i] is element (i, j). The
// data must be contiguous and of type T, as real_array and id_array deliver it. The array travels
// in the Arg beside the view because it keeps the viewed memory alive.
template <class T>
Arg<tavix::dense2D<T>> table_view(py::array a, char const* name) {
  Arg<tavix::dense2D<T>> arg{a, {}};
  auto const n = static_cast<std::size_t>(a.shape(0));
  auto const k = static_cast<std::size_t>(a.shape(1));
  // The library reads this memory only: its const arguments are never written.
  T* data = const_cast<T*>(static_cast<T const*>(a.data()));
  if (!arg.value.view(data, k, n, k)) out_of_memory(name);
  return arg;
}

template <class T>
Arg<tavix::dense1D<T, 8>> vector_view(py::array a, char const* name) {
  Arg<tavix::dense1D<T, 8>> arg{a, {}};
  T* data = const_cast<T*>(static_cast<T const*>(a.data()));
  if (!arg.value.view(data, static_cast<std::size_t>(a.shape(0)))) out_of_memory(name);
  return arg;
}

// Hands the vector's storage to NumPy without copying when the vector owns it. The vector is moved
// to the heap and a capsule becomes the array's base, so the storage is deleted when the last
// array using it goes.
template <class T>
py::array vector_to_numpy(tavix::dense1D<T, 8>&& v) {
  auto const n = static_cast<py::ssize_t>(v.size());
  if (n == 0) return py::array_t<T>(0);
  // A view does not own its memory, so nothing here could keep it alive for the new array. Without
  // a base argument, array_t copies the data.
  if (v.storage()->is_view()) return py::array_t<T>(n, v.data());
  auto* held = new tavix::dense1D<T, 8>(std::move(v));
  py::capsule owner(held, [](void* p) { delete static_cast<tavix::dense1D<T, 8>*>(p); });
  return py::array_t<T>({n}, {static_cast<py::ssize_t>(sizeof(T))}, held->data(), owner);
}

// The reverse of table_view: library columns become NumPy rows, so a table of 3 rows and 5 columns
// returns as shape (5, 3). For doubles its strides are 24 and 8 bytes.
template <class T>
py::array table_to_numpy(tavix::dense2D<T>&& m) {
  auto const n = static_cast<py::ssize_t>(m.cols());
  auto const k = static_cast<py::ssize_t>(m.rows());
  // Nothing needs to be kept alive here, but the shape is preserved, so no points in 2D still give
  // (0, 2).
  if (n == 0 || k == 0) return py::array_t<T>({n, k});
  // Sizes and stride are read before the move below, after which m no longer holds the table.
  auto const row_stride = static_cast<py::ssize_t>(m.ld() * sizeof(T));
  auto const elem = static_cast<py::ssize_t>(sizeof(T));
  // A leading dimension above the row count leaves gaps between columns. With 2 rows and leading
  // dimension 4, column j starts at element 4j in the table but is packed to 2j in the copy.
  if (m.storage()->is_view() || m.ld() != m.rows()) {
    py::array_t<T> copy({n, k});
    auto* dst = copy.mutable_data();
    for (py::ssize_t j = 0; j < n; ++j)
      std::memcpy(dst + j * k, m.col(static_cast<std::size_t>(j)), sizeof(T) * k);
    return copy;
  }
  auto* held = new tavix::dense2D<T>(std::move(m));
  py::capsule owner(held, [](void* p) { delete static_cast<tavix::dense2D<T>*>(p); });
  return py::array_t<T>({n, k}, {row_stride, elem}, held->data(), owner);
}

template <class C>
C owned_copy(C const& x) {
  C c;
  if (!c.copy(x)) out_of_memory("copy of an argument");
  return c;
}

}  // namespace

py::array as_array(py::handle obj, char const* name) {
  if (py::isinstance<py::array>(obj)) return py::reinterpret_borrow<py::array>(obj);
  // Whatever exception NumPy raises is replaced by a ValueError that names the argument and keeps
  // the original text.
  try {
    return numpy().attr("asarray")(obj);
  } catch (py::error_already_set& e) {
    raise(PyExc_ValueError, std::string(name) + ": cannot be read as an array: " + e.what());
  }
}

Arg<RealTable> real_table(py::handle obj, char const* name, char const* shape) {
  return table_view<double>(real_array(obj, name, 2, shape), name);
}
Arg<IdTable> id_table(py::handle obj, char const* name, char const* shape) {
  return table_view<unsigned int>(id_array(obj, name, 2, shape), name);
}
Arg<Reals> real_vector(py::handle obj, char const* name) {
  return vector_view<double>(real_array(obj, name, 1, "(n,)"), name);
}
Arg<Ids> id_vector(py::handle obj, char const* name) {
  return vector_view<unsigned int>(id_array(obj, name, 1, "(n,)"), name);
}

RealTable owned(RealTable const& m) { return owned_copy(m); }
IdTable owned(IdTable const& m) { return owned_copy(m); }
Reals owned(Reals const& v) { return owned_copy(v); }
Ids owned(Ids const& v) { return owned_copy(v); }

int point_dim(py::handle obj, char const* name) {
  py::array a = real_array(obj, name, 1, "(2,) or (3,)");
  if (a.shape(0) != 2 && a.shape(0) != 3)
    raise(PyExc_ValueError,
          std::string(name) + ": expected 2 or 3 coordinates, got shape " + shape_of(a));
  return static_cast<int>(a.shape(0));
}

// Copies the coordinates out, so the result does not depend on the array's lifetime. The length
// test must precede the memcpy, which reads exactly N contiguous doubles.
template <int N>
tavix::vector_fixed<double, N> point(py::handle obj, char const* name) {
  py::array a = real_array(obj, name, 1, N == 2 ? "(2,)" : "(3,)");
  if (a.shape(0) != N)
    raise(PyExc_ValueError, std::string(name) + ": expected " + std::to_string(N) +
                                " coordinates, got shape " + shape_of(a));
  tavix::vector_fixed<double, N> p;
  std::memcpy(p.data(), a.data(), sizeof(double) * N);
  return p;
}
// The template body is visible only in this source file, so other sources can link only against
// the dimensions instantiated here.
template tavix::vector_fixed<double, 2> point<2>(py::handle, char const*);
template tavix::vector_fixed<double, 3> point<3>(py::handle, char const*);

Field field_of(py::handle field, py::handle sizes, py::handle metrics, char const* fn) {
  // Each test counts as 0 or 1, so field together with sizes= gives 2 and no argument at all gives
  // 0; both are refused.
  int const given = !field.is_none() + !sizes.is_none() + !metrics.is_none();
  if (given != 1)
    raise(PyExc_TypeError, std::string(fn) + ": give the field once: as field, sizes= or metrics=");
  if (!sizes.is_none()) return {py::reinterpret_borrow<py::object>(sizes), "sizes", false};
  if (!metrics.is_none()) return {py::reinterpret_borrow<py::object>(metrics), "metrics", true};
  // An argument passed as field does not say which kind it is, so its dimensions decide: a 2-D
  // array is flagged like metrics, anything else like sizes. The array made here serves only that
  // test, and the original object is passed on.
  return {py::reinterpret_borrow<py::object>(field), "field", as_array(field, "field").ndim() == 2};
}

// Arrays are ruled out by type because ndarray has an index slot whatever it contains. Python ints
// and bools pass, while a float such as 2.0 does not.
bool is_integer_scalar(py::handle obj) {
  return !py::isinstance<py::array>(obj) && !PySequence_Check(obj.ptr()) &&
         PyIndex_Check(obj.ptr());
}

double as_real(py::handle obj, char const* name) {
  double const v = PyFloat_AsDouble(obj.ptr());
  // -1.0 is both the error marker and a legitimate value, so only a pending Python error tells
  // them apart. It is cleared before the message is built, since that calls back into Python.
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    raise(PyExc_TypeError,
          std::string(name) + ": expected a real number, got " +
              py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>());
  }
  return v;
}

// PyNumber_Index refuses floats instead of truncating them. It returns a new reference, which is
// stolen below so that it is released exactly once, and the range is tested on the Python integer
// before narrowing.
unsigned int as_uint(py::handle obj, char const* name) {
  PyObject* index = PyNumber_Index(obj.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    raise(PyExc_TypeError,
          std::string(name) + ": expected an integer, got " +
              py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>());
  }
  py::int_ value = py::reinterpret_steal<py::int_>(index);
  if (value < py::int_(0) || value > py::int_(kNoCountLimit))
    raise(PyExc_ValueError, std::string(name) + ": must lie in [0, 4294967295], got " +
                                py::repr(value).cast<std::string>());
  return value.cast<unsigned int>();
}

// Without indices, the line visits all nodes in order. With free ends, the first and last are
// doubled: four nodes give 0 0 1 2 3 3, so the first window of four has equal leading nodes, the
// pattern spline_point treats as a free start.
Arg<Ids> line_nodes(py::handle indices_in, RealTable const& pos, bool free_ends) {
  if (!indices_in.is_none()) return id_vector(indices_in, "indices");
  std::size_t const n = pos.cols();
  // With no nodes there is no end to double, and the guard also keeps n - 1 from wrapping around.
  std::size_t const ends = free_ends && n > 0 ? 2 : 0;
  Ids ids(n + ends);
  if (ids.size() != n + ends) throw std::bad_alloc();
  std::size_t k = 0;
  if (ends) ids[k++] = 0;
  for (std::size_t j = 0; j < n; ++j) ids[k++] = static_cast<unsigned int>(j);
  if (ends) ids[k++] = static_cast<unsigned int>(n - 1);
  // The ids own their storage, so the array slot that normally keeps viewed memory alive stays
  // empty.
  return Arg<Ids>{py::array(), std::move(ids)};
}

// as_uint accepts values up to kNoCountLimit itself, so passing that number explicitly means the
// same as None.
unsigned int as_count_limit(py::handle obj, char const* name) {
  return obj.is_none() ? kNoCountLimit : as_uint(obj, name);
}

// Copies element by element, so the source may be a view or have gaps between columns, and unlike
// to_numpy it leaves the source usable.
py::array_t<double> copy_as_rows(RealTable const& points) {
  std::size_t const k = points.cols(), dim = points.rows();
  py::array_t<double> p({k, dim});
  auto w = p.mutable_unchecked<2>();
  for (std::size_t j = 0; j < k; ++j)
    for (std::size_t i = 0; i < dim; ++i) w(j, i) = points(i, j);
  return p;
}

// These overloads consume their argument: its storage may now belong to the returned array, so the
// caller must not use the container afterwards.
py::array to_numpy(Reals&& v) { return vector_to_numpy(std::move(v)); }
py::array to_numpy(Ids&& v) { return vector_to_numpy(std::move(v)); }
py::array to_numpy(RealTable&& m) { return table_to_numpy(std::move(m)); }
py::array to_numpy(IdTable&& m) { return table_to_numpy(std::move(m)); }

}  // namespace filum_python
