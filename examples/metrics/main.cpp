// Metrics: anisotropic size fields. A metric is a packed symmetric tensor per
// node (2D: m11 m12 m22; 3D: m11 m12 m22 m13 m23 m33); an eigenvector with
// eigenvalue l asks for edges of length 1/sqrt(l) along it.
#include <filum.h>

#include <cmath>
#include <cstdio>

namespace {

// The size that a packed 2D metric asks for along the unit vector (x, y).
double size_along(double const* m, double x, double y) {
  return 1.0 / std::sqrt(m[0] * x * x + 2 * m[1] * x * y + m[2] * y * y);
}

}  // namespace

int main() {
  // 1. From directions (2D): node 0 wants size 0.5 along x and 0.1 across,
  //    node 1 the same about the diagonal. `metrics` is indexed by node.
  tavix::dense2D<double> directions(2, 2);
  directions(0, 0) = 1.0;
  directions(0, 1) = std::sqrt(0.5);
  directions(1, 1) = std::sqrt(0.5);
  tavix::dense1D<unsigned int, 8> nodes(2);
  nodes[0] = 0;
  nodes[1] = 1;
  tavix::dense2D<double> metrics;
  int status = tavix::filum::metrics_gen_aniso2d(directions, nodes, 0.5, 0.1, metrics);
  if (status != 0) {
    std::fprintf(stderr, "metrics_gen_aniso2d failed with status %d\n", status);
    return 1;
  }
  std::printf("node 0: metric (%g, %g, %g), size %.3f along x, %.3f along y\n", metrics(0, 0),
              metrics(1, 0), metrics(2, 0), size_along(metrics.col(0), 1, 0),
              size_along(metrics.col(0), 0, 1));

  // 2. Between the two nodes (parameters 0 and 1) the metric is interpolated
  //    in a basis that diagonalizes both: sizes vary linearly along each of
  //    its directions.
  tavix::dense1D<double, 8> params(2), targets(3);
  params[1] = 1.0;
  targets[0] = 0.25;
  targets[1] = 0.5;
  targets[2] = 0.75;
  tavix::dense2D<double> between;
  status = tavix::filum::interpolate_metrics(params, metrics, targets, between);
  if (status != 0) return 1;
  for (std::size_t i = 0; i < between.cols(); ++i)
    std::printf("t = %.2f: metric (%.3f, %.3f, %.3f)\n", targets[i], between(0, i), between(1, i),
                between(2, i));

  // 3. From the edges of a 3D line (a quarter circle of 8 edges): every edge
  //    asks for its own length along itself and 0.05 across; a node shared
  //    by two edges keeps the smaller size in every direction.
  tavix::dense2D<double> pos(3, 9);
  tavix::dense1D<unsigned int, 8> line(9);
  for (unsigned int k = 0; k < 9; ++k) {
    double const a = 3.14159265358979323846 / 2 * k / 8;
    pos(0, k) = std::cos(a);
    pos(1, k) = std::sin(a);
    line[k] = k;
  }
  tavix::dense2D<unsigned int> edges;
  if (tavix::filum::indices_to_connectE2(line, edges) != 0) return 1;
  tavix::dense2D<double> metrics3d;
  status = tavix::filum::metrics_gen_aniso3d(pos, edges, /*normal_size=*/0.05, metrics3d);
  if (status != 0) {
    std::fprintf(stderr, "metrics_gen_aniso3d failed with status %d\n", status);
    return 1;
  }
  double const* m = metrics3d.col(0);
  // Node 0 is (1, 0, 0); its edge runs nearly along y.
  std::printf(
      "3D node 0: m11 %.2f m22 %.2f m33 %.2f: sizes %.3f along x, %.3f along y, %.3f "
      "along z\n",
      m[0], m[2], m[5], 1 / std::sqrt(m[0]), 1 / std::sqrt(m[2]), 1 / std::sqrt(m[5]));
  return 0;
}
