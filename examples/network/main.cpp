// Network meshing: the boundary of a domain with a hole, given as three
// curves, meshed as one network on two threads. The two halves of the
// outer boundary share their end points, which become vertex nodes with
// one size; the hole is a closed curve on its own.
#include <filum_curves.h>

#include <cmath>
#include <cstdio>

int main() {
  using namespace tavix::filum;
  double const pi = 3.14159265358979323846;
  // Points 0 .. 20: the lower half of a circle of radius 2, from (2, 0) to
  // (-2, 0); 21 .. 41: the upper half, back to (2, 0); 42 .. 57: a hole.
  tavix::dense2D<double> pos(2, 58);
  for (int k = 0; k <= 20; ++k) {
    pos(0, k) = 2 * std::cos(-pi * k / 20);
    pos(1, k) = 2 * std::sin(-pi * k / 20);
    pos(0, 21 + k) = 2 * std::cos(pi - pi * k / 20);
    pos(1, 21 + k) = 2 * std::sin(pi - pi * k / 20);
  }
  for (int k = 0; k < 16; ++k) {
    pos(0, 42 + k) = 0.5 + 0.4 * std::cos(2 * pi * k / 16);
    pos(1, 42 + k) = 0.4 * std::sin(2 * pi * k / 16);
  }
  curve curves[3];
  int const first[3] = {0, 21, 42}, count[3] = {21, 21, 16};
  for (int c = 0; c < 3; ++c) {
    curves[c].kind = curve_kind::spline_c2;
    curves[c].indices = tavix::dense1D<unsigned int, 8>(count[c]);
    for (int k = 0; k < count[c]; ++k) curves[c].indices[k] = first[c] + k;
  }
  curves[2].closed = true;

  // One option set per curve: the lower half asks for finer edges than the
  // upper one, so the two vertices take its size and the upper half grades
  // away from them.
  curve_options options[3];
  options[0].size = 0.1;
  options[1].size = 0.3;
  options[1].gradation = 0.3;
  options[2].size = 0.08;
  for (curve_options& o : options) o.chordal_error = 1e-3;

  network_options network;
  network.threads = 2;
  network_mesh mesh;
  network_problem problem;
  int const status = mesh_network(pos, curves, 3, options, 3, network, mesh, &problem);
  if (status != 0) {
    std::printf("mesh_network failed with status %d (curve %u)\n", status, problem.curve);
    return 1;
  }
  std::printf("%u vertices, %u elements, %zu crossings\n", mesh.report.vertices,
              mesh.report.elements, mesh.report.crossings.size());
  for (unsigned v = 0; v < mesh.report.vertices; ++v)
    std::printf("vertex %u: node %u at (%g, %g), size %g\n", v, mesh.vertices[v],
                pos(0, mesh.vertices[v]), pos(1, mesh.vertices[v]), mesh.vertex_sizes[v]);
  for (int c = 0; c < 3; ++c)
    std::printf("curve %d: %u edges, largest deviation %.2g\n", c, mesh.reports[c].elements,
                mesh.reports[c].max_deviation);
  // Both halves end on the same two nodes.
  bool const joined = mesh.nodes[mesh.offsets[0]] == mesh.nodes[mesh.offsets[2] - 1] &&
                      mesh.nodes[mesh.offsets[1] - 1] == mesh.nodes[mesh.offsets[1]];
  return joined && mesh.report.crossings.empty() ? 0 : 1;
}
