// Links against an installed filum, turns a line into edges and measures it.
#include <filum.h>

#include <cstdio>
#include <cstring>

int main() {
  tavix::dense2D<double> pos(2, 3, 0.0);
  pos(0, 1) = 3;
  pos(0, 2) = 3;
  pos(1, 2) = 4;
  tavix::dense1D<unsigned int, 8> line(3);
  for (unsigned i = 0; i < 3; ++i) line[i] = i;
  tavix::dense2D<unsigned int> edges;
  double len = 0;
  if (tavix::filum::indices_to_connectE2(line, edges) != 0) return 1;
  if (tavix::filum::length(pos, edges, len) != 0 || len != 7) return 1;
  std::printf("filum %s: %zu edges, length %g\n", tavix::filum::version(), edges.cols(), len);
  return std::strcmp(tavix::filum::version(), "4.8.0.0") == 0 ? 0 : 1;
}
