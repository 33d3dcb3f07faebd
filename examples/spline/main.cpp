// Spline meshing: mesh the smooth curve through a few points.
#include <filum.h>

#include <cstdio>

int main() {
  // Five points the curve passes through, nodes 0 .. 4.
  double const points[5][2] = {{0, 0}, {1, 1}, {2, 0.5}, {3, 1.5}, {4, 1}};
  tavix::dense2D<double> pos(2, 5);
  for (int k = 0; k < 5; ++k) {
    pos(0, k) = points[k][0];
    pos(1, k) = points[k][1];
  }

  // The chain's first and last entries only steer the end tangents;
  // repeating the end nodes there leaves both ends free. The curve runs
  // from node 0 to node 4.
  unsigned int const order[7] = {0, 0, 1, 2, 3, 4, 4};
  tavix::dense1D<unsigned int, 8> chain(7);
  for (int k = 0; k < 7; ++k) chain[k] = order[k];

  // A size per chain entry; a relative chordal error of 0.1% of the radius
  // of curvature (sizes at most about 0.09 R), sizes at least 0.02, and a gradation of 0.25 between
  // neighbouring samples of a background size of 0.3.
  tavix::dense1D<double, 8> sizes(7, 0.3);
  tavix::dense1D<unsigned int, 8> line;
  tavix::dense1D<double, 8> params, out_sizes;
  double deviation = 0;
  int const status = tavix::filum::mesh_spline(
      pos, chain, sizes, /*force_even=*/false, /*nefs_min=*/1, /*nefs_max=*/1000,
      /*chordal_error=*/-0.001, /*min_size=*/0.02, /*background_size=*/0.3,
      /*max_gradation=*/0.25, line, params, out_sizes, deviation);
  if (status != 0) {
    std::fprintf(stderr, "mesh_spline failed with status %d\n", status);
    return 1;
  }

  // Nodes 0 and 4 end the line; the interior points 1, 2, 3 are not part of
  // it: every node between the ends is new.
  std::printf("%zu elements; the spline departs up to %.4f from the point polyline\n",
              line.size() - 1, deviation);
  // Every fourth node: its index, parameter along the curve and size.
  for (std::size_t i = 0; i < line.size(); i += 4)
    std::printf("  node %2u  t = %.4f  size = %.4f  at (%.4f, %.4f)\n", line[i], params[i],
                out_sizes[i], pos(0, line[i]), pos(1, line[i]));
  return 0;
}
