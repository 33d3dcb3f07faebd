// The smallest filum program: print the library's version, turn a line of
// node indices into edges, split each edge with an inner node and measure
// the result.
#include <filum.h>

#include <cstdio>

int main() {
  std::printf("filum %s\n", tavix::filum::version());

  // Four nodes in the plane, one column (x, y) each.
  double const xy[][2] = {{0, 0}, {3, 0}, {3, 4}, {6, 8}};
  tavix::dense2D<double> pos(2, 4);
  for (unsigned j = 0; j < 4; ++j) {
    pos(0, j) = xy[j][0];
    pos(1, j) = xy[j][1];
  }

  // A line is the list of its node indices in order.
  tavix::dense1D<unsigned int, 8> line(4);
  for (unsigned i = 0; i < 4; ++i) line[i] = i;

  // Its edges: one column (start node, end node) per edge, appended.
  tavix::dense2D<unsigned int> edges;
  if (tavix::filum::indices_to_connectE2(line, edges) != 0) return 1;
  std::printf("%zu edges:", edges.cols());
  for (std::size_t e = 0; e < edges.cols(); ++e) std::printf(" (%u, %u)", edges(0, e), edges(1, e));
  std::printf("\n");

  // One new node in the middle of every edge: row 2 names it.
  if (tavix::filum::convert_E2(pos, edges, 1) != 0) return 1;
  for (std::size_t e = 0; e < edges.cols(); ++e) {
    unsigned const mid = edges(2, e);
    std::printf("edge %zu: middle node %u at (%g, %g)\n", e, mid, pos(0, mid), pos(1, mid));
  }

  double len = 0;
  if (tavix::filum::length(pos, line, len) != 0) return 1;
  std::printf("line length %g\n", len);
  return 0;
}
