// Distribution laws: a wall-resolved line from a first cell and a growth
// ratio, two-sided clustering on an arc, and a refused law.
#include <filum_laws.h>

#include <cstdio>

int main() {
  namespace f = tavix::filum;

  // A first cell of 0.001 growing by at most 1.2 on the unit segment: the
  // least count whose ratio stays within 1.2, the ratio solved so that the
  // cells fill the segment exactly.
  f::distribution_law wall;
  wall.kind = f::law_kind::geometric;
  wall.first = 1e-3;
  wall.ratio = 1.2;
  tavix::dense2D<double> pos;
  tavix::dense1D<unsigned int, 8> line;
  f::law_report report;
  int status = f::mesh_segment(pos, {0.0, 0.0}, {1.0, 0.0}, wall, line, report);
  if (status != 0) {
    std::fprintf(stderr, "mesh_segment failed with status %d\n", status);
    return 1;
  }
  std::printf("wall: %u cells, first %.6g, ratio %.10f, last %.6g\n", report.cells, report.first,
              report.ratio, report.last);

  // Clustering at both ends of a quarter circle: first and last cells of
  // 0.002 and 0.01 along the arc, 40 cells.
  f::distribution_law ends;
  ends.kind = f::law_kind::tanh;
  ends.first = 0.002;
  ends.last = 0.01;
  ends.count = 40;
  status = f::mesh_arc(pos, {0.0, 0.0}, {1.0, 0.0}, 1.5707963267948966, ends, line, report);
  if (status != 0) {
    std::fprintf(stderr, "mesh_arc failed with status %d\n", status);
    return 1;
  }
  std::printf("arc: %u cells, first %.6g, last %.6g, largest neighbour ratio %.4f\n",
              report.cells, report.first, report.last, report.ratio);

  // A growth ratio below 1 is refused by name, and nothing is appended.
  wall.ratio = 0.9;
  std::size_t const before = pos.cols();
  status = f::mesh_segment(pos, {0.0, 0.0}, {1.0, 0.0}, wall, line, report);
  std::printf("ratio 0.9: status %d (%s), %zu new nodes\n", status, f::law_field(status),
              pos.cols() - before);
  return status == f::law_bad_ratio && pos.cols() == before ? 0 : 1;
}
