// The result of filum.mesh as Python holds it, shared by the curves meshed
// through mesh_curve and those meshed under a law alone (filum.Segment,
// filum.Arc).
#pragma once

#include <filum_curves.h>

#include "binding.h"

namespace filum_python {

struct Report {
  tavix::filum::curve_report r;
};

struct CurveMesh {
  py::array points, params, sizes, edges;
  bool closed = false;
  Report report;
};

/// The (entries - 1, 2) edges of a chain of `entries` node entries over
/// `nodes` distinct nodes: edge e joins nodes e and e + 1, and the last edge
/// of a closed chain (one entry more than nodes) ends at node 0.
py::array_t<unsigned int> chain_edges(std::size_t entries, std::size_t nodes);

/// A filum.Segment or filum.Arc: curves that filum.mesh meshes under a law.
bool is_law_curve(py::handle curve);

/// filum.mesh of a Segment or an Arc: under `law`, or under the uniform law
/// of `size` when no law is given; `other_options` tells that an option
/// besides size and law was given, which these curves refuse.
CurveMesh mesh_law_curve(py::handle curve, py::handle law, py::handle size, bool other_options);

/// The law's solved quantities as a filum.LawReport, None when no law was
/// solved (cells 0).
py::object law_report_object(tavix::filum::law_report const& r);

}  // namespace filum_python
