// NURBS and parametric curves: mesh a rational circle and a helix given by
// its evaluator, every node on the true curve, under a chordal tolerance.
#include <filum_parametric.h>

#include <cmath>
#include <cstdio>

namespace {

// A helix of radius 1 and pitch 0.5 over two turns, evaluated many
// parameters at a time.
class Helix final : public tavix::filum::curve_evaluator {
 public:
  int dim() const noexcept override { return 3; }
  double first() const noexcept override { return 0; }
  double last() const noexcept override { return 4 * M_PI; }
  int evaluate(double const* t, std::size_t k, double* p, double* d) const noexcept override {
    for (std::size_t j = 0; j < k; ++j) {
      p[3 * j] = std::cos(t[j]);
      p[3 * j + 1] = std::sin(t[j]);
      p[3 * j + 2] = 0.5 * t[j] / (2 * M_PI);
      if (d != nullptr) {
        d[3 * j] = -std::sin(t[j]);
        d[3 * j + 1] = std::cos(t[j]);
        d[3 * j + 2] = 0.5 / (2 * M_PI);
      }
    }
    return 0;
  }
};

}  // namespace

int main() {
  // The unit circle as a rational quadratic NURBS: nine control points on
  // the square around it, weights 1 and sqrt(1/2), double knots at the
  // quarters.
  double const px[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
  double const py[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  double const knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  tavix::dense2D<double> control(2, 9);
  tavix::dense1D<double, 8> weights(9), U(12);
  for (int j = 0; j < 9; ++j) {
    control(0, j) = px[j];
    control(1, j) = py[j];
    weights[j] = j % 2 == 1 ? std::sqrt(0.5) : 1.0;
  }
  for (int i = 0; i < 12; ++i) U[i] = knots[i];
  tavix::filum::nurbs_curve circle;
  if (tavix::filum::make_nurbs(2, U, control, weights, circle) != 0) {
    std::fprintf(stderr, "make_nurbs rejected the circle\n");
    return 1;
  }

  // Every edge within 1e-3 of the circle: the mesh is closed, its seam node
  // written once.
  tavix::filum::curve_options options;
  options.chordal_error = 1e-3;
  tavix::dense2D<double> pos(2, 0);
  tavix::filum::curve_mesh mesh;
  int status = tavix::filum::mesh_curve(pos, circle, options, mesh);
  if (status != 0 || !mesh.closed) {
    std::fprintf(stderr, "mesh_curve failed with status %d\n", status);
    return 1;
  }
  std::printf("circle: %u elements, %zu nodes, deviation %.6f\n", mesh.report.elements,
              pos.cols(), mesh.report.max_deviation);

  // The helix under a size of 0.2 and the same tolerance.
  Helix const helix;
  options.size = 0.2;
  tavix::dense2D<double> pos3(3, 0);
  tavix::filum::curve_mesh mesh3;
  status = tavix::filum::mesh_curve(pos3, helix, options, mesh3);
  if (status != 0) {
    std::fprintf(stderr, "mesh_curve failed with status %d\n", status);
    return 1;
  }
  double length = 0;
  (void)tavix::filum::curve_length(helix, length);
  std::printf("helix: length %.6f, %u elements, deviation %.6f\n", length, mesh3.report.elements,
              mesh3.report.max_deviation);
  return mesh.report.max_deviation <= 1e-3 && mesh3.report.max_deviation <= 1e-3 ? 0 : 1;
}
