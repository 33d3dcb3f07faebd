// The Python module filum.
#include "binding.h"
#include "parametric.h"

namespace filum_python {
namespace {

char const* const kModuleDoc =
    R"(One-dimensional mesh tools: meshing of polylines and splines under sizes
or anisotropic metrics, extrusion of lines and arcs of nodes, curve
quantities and metric fields.

Conventions
-----------
- Coordinates ``pos`` are ``(n, dim)`` float64 arrays, one row per node,
  ``dim`` 2 or 3; a node is a row index. Metrics are ``(n, 3)`` (2D:
  m11, m12, m22) or ``(n, 6)`` (3D: m11, m12, m22, m13, m23, m33) arrays,
  one packed symmetric positive definite tensor per row. Node indices are
  ``uint32`` arrays; edges are ``(m, 2)`` ``uint32`` arrays (start, end).
- C-contiguous float64 / uint32 inputs are read in place, without a copy;
  other real dtypes, integer indices of other types and other layouts are
  converted; complex, boolean, object and float-index inputs are rejected
  with a TypeError naming the argument.
- Functions return their results as new arrays and never modify their
  arguments. Functions that add nodes return the grown coordinates: the
  rows of ``pos`` followed by the new nodes.
- A rejected argument raises :class:`filum.Error` (a ValueError) with the
  library's ``.status``; a failed allocation raises MemoryError.
- The GIL is released while the library works, so threads mesh in parallel.
)";

}  // namespace
}  // namespace filum_python

PYBIND11_MODULE(filum, m) {
  using namespace filum_python;
  py::options options;
  options.disable_function_signatures();  // each docstring starts with its own
  m.doc() = kModuleDoc;
  register_error(m);
  m.def(
      "version", [] { return std::string(tavix::filum::version()); },
      "version() -> str\n\nThe library's version string, \"4.8.0.0\".");
  register_frame(m);
  register_line(m);
  register_curve(m);
  register_spline(m);
  register_extrude(m);
  register_metric(m);
  register_curves(m);
  register_parametric(m);
  register_network(m);
  register_pictures(m);
  register_testing(m);
  register_laws(m);
  // NumPy is looked up once here, under the import of this module, rather
  // than by the first call, which two threads could make at once. Without
  // NumPy the module still imports (version() works) and the array
  // functions raise ImportError when called.
  try {
    py::module_::import("numpy");
    static_cast<void>(py::dtype::of<double>());
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
  }
}

namespace filum_python {

void register_testing(py::module_& m) {
  // Where a converted argument's container reads its elements: equal to the
  // array's own data address when the argument is passed without a copy.
  m.def(
      "_argument_address",
      [](py::handle obj, std::string const& kind) -> std::uintptr_t {
        if (kind == "real_table")
          return reinterpret_cast<std::uintptr_t>(real_table(obj, "a").value.data());
        if (kind == "id_table")
          return reinterpret_cast<std::uintptr_t>(id_table(obj, "a").value.data());
        if (kind == "real_vector")
          return reinterpret_cast<std::uintptr_t>(real_vector(obj, "a").value.data());
        if (kind == "id_vector")
          return reinterpret_cast<std::uintptr_t>(id_vector(obj, "a").value.data());
        throw py::value_error("unknown kind " + kind);
      },
      py::arg("array"), py::arg("kind"), "For tests: the data address seen by the library.");
}

}  // namespace filum_python
