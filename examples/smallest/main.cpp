// The smallest complete filum program: mesh a segment of length 1 with
// elements of size 0.25.
#include <filum.h>

#include <cstdio>

int main() {
  tavix::dense2D<double> pos(2, 2);  // two nodes: (0, 0) and (1, 0)
  pos(0, 1) = 1.0;
  tavix::dense1D<unsigned int, 8> line;
  int const status = tavix::filum::mesh_straight(pos, 0u, 1u, 0.25, 0.25, false, line);
  std::printf("status %d, %zu nodes:", status, line.size());
  for (unsigned int n : line) std::printf(" (%g, %g)", pos(0, n), pos(1, n));
  std::printf("\n");
  return status == 0 ? 0 : 1;
}
