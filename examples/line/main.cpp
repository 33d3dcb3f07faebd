// Line meshing: remesh a dense polyline under a target size, with control of
// the chordal error.
#include <filum.h>

#include <cmath>
#include <cstdio>

int main() {
  double const pi = 3.14159265358979323846;

  // A half circle of radius 1 given by 200 points, nodes 0 .. 199.
  unsigned int const n = 200;
  tavix::dense2D<double> pos(2, n);
  tavix::dense1D<unsigned int, 8> polyline(n);
  for (unsigned int k = 0; k < n; ++k) {
    double const a = pi * k / (n - 1);
    pos(0, k) = std::cos(a);
    pos(1, k) = std::sin(a);
    polyline[k] = k;
  }

  // Size 0.4 everywhere (one value per polyline position). A negative
  // chordal error is a relative sag: no element may sag by more than 0.5% of
  // the radius of curvature, which caps the sizes near R * sqrt(8 * 0.005).
  tavix::dense1D<double, 8> sizes(n, 0.4);
  tavix::dense1D<unsigned int, 8> line;
  tavix::dense1D<double, 8> params, out_sizes;
  int const status =
      tavix::filum::mesh_line(pos, polyline, sizes, /*force_even=*/false,
                              /*nefs_min=*/1, /*nefs_max=*/1000,
                              /*chordal_error=*/-0.005, /*min_size=*/0.0, line, params, out_sizes);
  if (status != 0) {
    std::fprintf(stderr, "mesh_line failed with status %d\n", status);
    return 1;
  }

  // The new line keeps the end nodes 0 and 199; every node between them is
  // new, appended to `pos` from column 200 on. `params` holds the chord-length
  // parameter of each node of the new line, `out_sizes` its size.
  std::printf("%zu elements (size capped near %.3f by the curvature)\n", line.size() - 1,
              std::sqrt(8 * 0.005));
  for (std::size_t i = 0; i < line.size(); ++i)
    std::printf("  node %3u  t = %.4f  size = %.4f  at (%.4f, %.4f)\n", line[i], params[i],
                out_sizes[i], pos(0, line[i]), pos(1, line[i]));
  return 0;
}
