// The law and curve objects of the Python module (filum.Uniform and its
// siblings, filum.Segment, filum.Arc, filum.LawReport), shared between their
// registration and the curve front end that meshes them.
#pragma once

#include <filum_laws.h>

#include "binding.h"

namespace filum_python {

/// Every law object holds the library's description of its law.
struct Law {
  tavix::filum::distribution_law law;
};
struct UniformLaw : Law {};
struct GeometricLaw : Law {};
struct TanhLaw : Law {};
struct BumpLaw : Law {};
struct CosineLaw : Law {};

struct LawReport {
  tavix::filum::law_report report;
};

struct Segment {
  int dim = 2;
  py::array_t<double> a, b;
};

struct Arc {
  int dim = 2;
  py::array_t<double> center, start, axis;
  double degrees = 0;
};

/// The law of a law object; TypeError naming `law` for anything else.
tavix::filum::distribution_law const& law_of(py::handle law);

/// The arc's angle in radians.
double arc_radians(Arc const& a);

/// Raises for a negative status of mesh_segment (curve_form 0) or mesh_arc
/// (curve_form 1), naming the curve's argument or the law's field.
void check_law(int status, std::size_t curve_form);

}  // namespace filum_python
