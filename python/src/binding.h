// Shared pieces of the Python module: the status contracts that turn a
// negative status into an exception and into the Raises section of a
// docstring, and the conversions between NumPy arrays and the containers.
//
// Array conventions on the Python side: coordinates are (n, dim) float64
// arrays, one row per node; a C-contiguous one has the memory layout of the
// dim x n column-major matrix that the library reads, so it is passed without
// a copy. Likewise (n, 3) / (n, 6) metrics, (m, 2) uint32 edges and 1-D
// float64 / uint32 vectors. Other dtypes and layouts are converted (copied)
// when that loses nothing, and rejected with a TypeError or ValueError naming
// the argument otherwise.
#pragma once

#include <filum.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace filum_python {

namespace py = pybind11;

using Reals = tavix::dense1D<double, 8>;
using Ids = tavix::dense1D<unsigned int, 8>;
using RealTable = tavix::dense2D<double>;
using IdTable = tavix::dense2D<unsigned int>;

constexpr unsigned int kNoCountLimit = std::numeric_limits<unsigned int>::max();
constexpr double kLargestDouble = std::numeric_limits<double>::max();

// ---------------------------------------------------------------------------
// Status contracts
// ---------------------------------------------------------------------------

/// One negative status of a library call, told in the Python caller's terms:
/// the Python argument it names and why it was rejected.
struct Reason {
  int status;
  char const* argument;
  char const* text;
};

/// The statuses of one form of a Python function (one library overload).
struct Variant {
  char const* title;  // how the caller selects this form, for the docstring
  std::vector<Reason> reasons;
};

/// A Python function: its name, its hand-written docstring (summary,
/// Parameters, Returns) and the status contract of each of its forms, from
/// which the Raises section is generated.
struct Function {
  char const* name;
  char const* doc;
  std::vector<Variant> variants;
};

/// The forms of the exported function `name` and their reasons, in the
/// order of the library's status table; empty for a function that rejects
/// nothing.
std::vector<Variant> forms_of(char const* name);

/// The full docstring: `f.doc` followed by the Raises section.
std::string docstring(Function const& f);

/// Raises for a negative `status` of form `variant` of `f`: -199 as
/// MemoryError, any other as filum.Error carrying `.status`. Returns on 0
/// and positive statuses.
/// `field`, when given, is the name under which the caller passed the
/// argument that the contract calls "field" (sizes= or metrics=).
void check(int status, Function const& f, std::size_t variant = 0, char const* field = nullptr);

/// Raises filum.Error with `message`, its `.status` set to `status`.
[[noreturn]] void raise_error(std::string const& message, int status);

/// Registers filum.Error on the module (called once, first).
void register_error(py::module_& m);

// ---------------------------------------------------------------------------
// Arguments: NumPy arrays in
// ---------------------------------------------------------------------------

/// A library container over an argument's memory, with the array that owns
/// that memory. The container is declared last so that it is released first.
template <class C>
struct Arg {
  py::array owner;
  C value;
};

/// The argument as a NumPy array (itself when it is one), for inspecting its
/// shape before choosing a form; ValueError naming `name` when it is none.
py::array as_array(py::handle obj, char const* name);

/// (n, k) real table as a k x n matrix: (n, dim) coordinates, (n, 3) or
/// (n, 6) metrics, (n, dim) derivatives or directions. Without a copy when
/// the array is float64, C-contiguous and aligned. The library judges k.
Arg<RealTable> real_table(py::handle obj, char const* name, char const* shape = "(n, k)");
/// (m, k) unsigned table as a k x m matrix: (m, 2) edges, (m, 3) E3 edges.
Arg<IdTable> id_table(py::handle obj, char const* name, char const* shape = "(m, 2)");
/// 1-D float64 vector (parameters, sizes, keys).
Arg<Reals> real_vector(py::handle obj, char const* name);
/// 1-D uint32 vector of node indices.
Arg<Ids> id_vector(py::handle obj, char const* name);

/// The nodes of a line: the caller's `indices`, or when it is None every
/// row of `pos` in order; for a spline chain (`free_ends`), every row with
/// the first and the last repeated as their own tangent controls.
Arg<Ids> line_nodes(py::handle indices, RealTable const& pos, bool free_ends = false);

/// An own copy of a converted argument, for the library calls that rewrite
/// their argument in place: the caller's array is never modified. Arguments
/// that the library only appends to (pos of the meshing and extrusion calls,
/// params and sizes of subdivide) stay views: their first growth moves them
/// into storage of the library's own before anything is written.
RealTable owned(RealTable const& m);
IdTable owned(IdTable const& m);
Reals owned(Reals const& v);
Ids owned(Ids const& v);

/// A point or vector of exactly N coordinates.
template <int N>
tavix::vector_fixed<double, N> point(py::handle obj, char const* name);
/// Number of coordinates of a point argument (its length), checked to be 2
/// or 3.
int point_dim(py::handle obj, char const* name);

/// A size or metric field, given positionally as `field` or by the keyword
/// `sizes` or `metrics` (exactly one of the three).
struct Field {
  py::object value;
  char const* name;  // the argument's name as the caller gave it
  bool metrics;      // a 2-D table of metrics rather than a vector of sizes
};
Field field_of(py::handle field, py::handle sizes, py::handle metrics, char const* fn);

/// True for a Python or NumPy integer (not an array or a sequence).
bool is_integer_scalar(py::handle obj);

/// A real number (float, int or NumPy scalar); TypeError naming `name` else.
double as_real(py::handle obj, char const* name);

/// Python int in [0, 2^32): node indices and element counts.
unsigned int as_uint(py::handle obj, char const* name);
/// None for "no limit" (the largest unsigned value), else as_uint.
unsigned int as_count_limit(py::handle obj, char const* name);

// ---------------------------------------------------------------------------
// Results: containers out, as NumPy arrays without a copy
// ---------------------------------------------------------------------------

/// A 1-D array over the vector's storage (copied only when that storage is
/// still a caller's array).
py::array to_numpy(Reals&& v);
py::array to_numpy(Ids&& v);
/// An (n, k) array over a k x n matrix's storage (same rule).
py::array to_numpy(RealTable&& m);
py::array to_numpy(IdTable&& m);
/// A new (k, dim) array holding a copy of a dim x k matrix's columns as its
/// rows: the points handed to a Python size function.
py::array_t<double> copy_as_rows(RealTable const& points);

// ---------------------------------------------------------------------------
// Registration of the families
// ---------------------------------------------------------------------------

/// The arguments a Python function takes, for messages about a call that
/// does not fit them.
struct Parameters {
  std::vector<std::string> names;
  std::size_t positional = 0;  // how many may be given by position
  bool keyword_only = false;   // a py::kw_only() was met: later names are keywords
};

inline void collect(Parameters& p, py::arg const& a) {
  p.names.push_back(a.name);
  if (!p.keyword_only) ++p.positional;
}
inline void collect(Parameters& p, py::kw_only const&) { p.keyword_only = true; }

/// Calls `impl` with the caller's arguments after checking them against `p`:
/// a keyword it does not take, or too many positional arguments, raise a
/// TypeError that names them (never the arrays passed), and so does a call
/// whose arguments have types `impl` cannot take.
py::object call_checked(py::handle impl, char const* name, Parameters const& p,
                        py::args const& args, py::kwargs const& kwargs);

/// A constructor for a class `T` whose arguments are checked as the module's
/// functions check theirs (call_checked): an unknown keyword, too many
/// positional arguments or a wrong type are named, never the arrays. `make`
/// builds the object from the checked arguments `extra`.
template <class T, class Make, class... Extra>
auto checked_init(char const* name, Make&& make, Extra const&... extra) {
  Parameters p;
  (collect(p, extra), ...);
  py::object impl = py::cpp_function(std::forward<Make>(make), py::name(name), extra...);
  return py::init([impl, p, name](py::args const& args, py::kwargs const& kwargs) {
    return call_checked(impl, name, p, args, kwargs).template cast<T>();
  });
}

/// Registers `name` on the module as a function that checks its arguments
/// (call_checked) and calls `impl`, with docstring `doc`; `impl` and `p` are
/// kept for the forms added later under the same name.
void define_checked(py::module_& m, char const* name, py::object impl, Parameters const& p,
                    char const* doc);
/// The implementation registered under `name` so far, or None.
py::object implementation(char const* name);

/// Adds `f`'s function to the module with its generated docstring.
template <class Fn, class... Extra>
void def(py::module_& m, Function const& f, Fn&& fn, Extra const&... extra) {
  static std::deque<std::string> docs;  // docstrings must outlive the module
  docs.push_back(docstring(f));
  Parameters p;
  (collect(p, extra), ...);
  py::object impl = py::cpp_function(std::forward<Fn>(fn), py::name(f.name), extra...);
  define_checked(m, f.name, impl, p, docs.back().c_str());
}

/// Adds another form under the name of a function added by def(): the
/// binding picks the form whose arguments fit; the docstring stays that of
/// the first form.
template <class Fn, class... Extra>
void def_form(py::module_& m, char const* name, Fn&& fn, Extra const&... extra) {
  Parameters p;
  (collect(p, extra), ...);
  py::object impl = py::cpp_function(std::forward<Fn>(fn), py::name(name),
                                     py::sibling(implementation(name)), extra...);
  define_checked(m, name, impl, p, nullptr);
}

void register_frame(py::module_& m);
void register_line(py::module_& m);
void register_curve(py::module_& m);
void register_spline(py::module_& m);
void register_extrude(py::module_& m);
void register_metric(py::module_& m);
void register_curves(py::module_& m);
void register_network(py::module_& m);
void register_testing(py::module_& m);
/// After register_curves: the pictures of filum.CurveMesh and filum.plot.
void register_pictures(py::module_& m);
void register_laws(py::module_& m);

}  // namespace filum_python
