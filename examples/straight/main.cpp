// Straight meshing: each segment of a polyline is meshed on its own and every
// input node is kept.
#include <filum.h>

#include <cmath>
#include <cstdio>

int main() {
  // An L-shaped polyline: (0, 0) -> (2, 0) -> (2, 1), as nodes 0, 1, 2.
  tavix::dense2D<double> pos(2, 3);
  pos(0, 1) = 2.0;
  pos(0, 2) = 2.0;
  pos(1, 2) = 1.0;
  tavix::dense1D<unsigned int, 8> polyline(3);
  for (unsigned int k = 0; k < 3; ++k) polyline[k] = k;

  // One target size per polyline node, by position: fine at the corner.
  tavix::dense1D<double, 8> sizes(3);
  sizes[0] = 0.4;
  sizes[1] = 0.05;
  sizes[2] = 0.4;

  // The new line is appended to `line`: node 0, the first segment's new
  // nodes, node 1, the second segment's new nodes, node 2. Element sizes grow
  // geometrically away from the corner.
  tavix::dense1D<unsigned int, 8> line;
  int status = tavix::filum::mesh_straight(pos, polyline, sizes, /*force_even=*/false, line);
  if (status != 0) {
    std::fprintf(stderr, "mesh_straight failed with status %d\n", status);
    return 1;
  }
  std::printf("%zu nodes on the L-shape:\n", line.size());
  for (std::size_t i = 1; i < line.size(); ++i) {
    unsigned int const a = line[i - 1], b = line[i];
    std::printf("  edge %u-%u, length %.4f\n", a, b,
                std::hypot(pos(0, b) - pos(0, a), pos(1, b) - pos(1, a)));
  }

  // A rejected argument returns its negative position and changes nothing:
  // here argument 3, the sizes, has a size that is not positive.
  sizes[1] = -1.0;
  std::size_t const nodes_before = pos.cols();
  status = tavix::filum::mesh_straight(pos, polyline, sizes, false, line);
  std::printf("with a negative size: status %d, nodes unchanged: %s\n", status,
              pos.cols() == nodes_before ? "yes" : "no");
  return status == -3 ? 0 : 1;
}
