// The curve front end: a closed airfoil-like loop with a sharp trailing edge,
// meshed as a smooth C2 spline within a chordal tolerance, its trailing edge
// kept as a node, the sizes graded, and the report of what was achieved.
#include <filum_curves.h>

#include <cmath>
#include <cstdio>

int main() {
  double const pi = 3.14159265358979323846;

  // 60 points around a symmetric profile, from the trailing edge (1, 0) over
  // the upper side to the leading edge and back under the lower side.
  auto half = [](double x) {
    return 0.6 * (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                  0.1036 * x * x * x * x);
  };
  unsigned int const n = 60;
  tavix::dense2D<double> pos(2, n);
  for (unsigned int k = 0; k < n / 2; ++k) {
    double const x = 0.5 * (1 + std::cos(2 * pi * k / n));
    pos(0, k) = x;
    pos(1, k) = half(x);
    pos(0, k + n / 2) = 1 - x;
    pos(1, k + n / 2) = -half(1 - x);
  }

  tavix::filum::curve loop;
  loop.kind = tavix::filum::curve_kind::spline_c2;
  loop.closed = true;
  loop.indices = tavix::dense1D<unsigned int, 8>(n);
  for (unsigned int k = 0; k < n; ++k) loop.indices[k] = k;

  tavix::filum::curve_options options;
  options.size = 0.05;             // at most 0.05 long
  options.chordal_error = 2e-4;    // every edge within 2e-4 of the spline
  options.gradation = 0.3;         // sizes change by at most 0.3 per unit length
  options.keep.push_back(0);       // the trailing edge is a node

  tavix::filum::curve_mesh mesh;
  int const status = tavix::filum::mesh_curve(pos, loop, options, mesh);
  if (status != 0) {
    std::printf("mesh_curve rejected %s (status %d)\n", tavix::filum::curve_status_name(status),
                status);
    return 1;
  }
  tavix::filum::curve_report const& r = mesh.report;
  std::printf("%u edges, %zu new nodes; deviation %.3g (asked 2e-4); neighbour ratio %.3f; "
              "edge / size %.3f .. %.3f; crossings %d\n",
              r.elements, pos.cols() - n, r.max_deviation, r.neighbour_ratio, r.min_size_ratio,
              r.max_size_ratio, r.self_intersections);
  // One seam node: the loop ends on the node it starts from.
  bool const one_seam = mesh.nodes[0] == mesh.nodes[mesh.nodes.size() - 1];
  return one_seam && r.max_deviation <= 2e-4 && r.self_intersections == 0 ? 0 : 1;
}
