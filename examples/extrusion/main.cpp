// Extrusion: straight lines and circular arcs of new nodes, started from a
// point (which becomes a node) or from an existing node.
#include <filum.h>

#include <cstdio>

int main() {
  using tavix::vector_fixed;
  double const pi = 3.14159265358979323846;

  // All coordinates live in one matrix: 2 rows (x, y), one column per node.
  tavix::dense2D<double> pos;
  tavix::dense1D<unsigned int, 8> line, arc;

  // A straight line from (0, 0) along (2, 0), graded from size 0.1 at the
  // start to 0.4 at the end. The start point is appended as node 0, then the
  // new nodes in order; `line` receives all their indices.
  int status = tavix::filum::extrude_translate(pos, vector_fixed<double, 2>(0.0, 0.0),
                                               vector_fixed<double, 2>(2.0, 0.0), 0.1, 0.4,
                                               /*force_even=*/false, line);
  if (status != 0) {
    std::fprintf(stderr, "extrude_translate failed with status %d\n", status);
    return 1;
  }

  // A quarter circle about (2, 1), starting at the line's last node (an
  // existing node, so it is not copied), with 8 elements of equal length.
  unsigned int const corner = line[line.size() - 1];
  status =
      tavix::filum::extrude_rotate(pos, corner, vector_fixed<double, 2>(2.0, 1.0), pi / 2, 8u, arc);
  if (status != 0) {
    std::fprintf(stderr, "extrude_rotate failed with status %d\n", status);
    return 1;
  }

  std::printf("line: %zu nodes, arc: %zu nodes, %zu nodes in all\n", line.size(), arc.size(),
              pos.cols());
  for (unsigned int n : arc)
    std::printf("  arc node %u at (%.4f, %.4f)\n", n, pos(0, n), pos(1, n));
  return 0;
}
