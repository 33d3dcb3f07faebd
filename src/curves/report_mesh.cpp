// Step "report": what the mesh achieved, measured on the line itself.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/pipeline.h"

namespace tavix::filum::detail {
namespace {

// Orientation of c relative to the directed line a -> b: the sign of the
// cross product.
int orientation(double const* a, double const* b, double const* c) {
  double const v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool within_box(double const* a, double const* b, double const* p) {
  return std::fmin(a[0], b[0]) <= p[0] && p[0] <= std::fmax(a[0], b[0]) &&
         std::fmin(a[1], b[1]) <= p[1] && p[1] <= std::fmax(a[1], b[1]);
}

// True when the segments [a, b] and [c, d] share a point.
bool segments_meet(double const* a, double const* b, double const* c, double const* d) {
  int const o1 = orientation(a, b, c), o2 = orientation(a, b, d);
  int const o3 = orientation(c, d, a), o4 = orientation(c, d, b);
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && within_box(a, b, c)) || (o2 == 0 && within_box(a, b, d)) ||
         (o3 == 0 && within_box(c, d, a)) || (o4 == 0 && within_box(c, d, b));
}

// A sparse uniform grid: each edge is listed in every cell its box covers,
// the (cell, edge) entries are grouped by cell, and a pair of edges is
// tested in the first cell (in row-major order) that both boxes cover, so
// it is counted once. The cell is twice the mean edge length, so that a
// cell holds a few edges of a curve whatever its extent, and at least a
// 64th of the longest edge, so that no edge covers more than 65 x 65 cells.
constexpr double kCellPerMeanEdge = 2;
// A line folded onto itself many times in one place puts many edges in
// one cell, and the pairs to test grow as their square: past this many
// tests the count stops, and what it found is a lower bound.
constexpr std::uint64_t kMostPairTests = std::uint64_t(1) << 22;
constexpr double kLongestEdgeCells = 64;

struct cell_entry {
  std::uint64_t cell;
  std::size_t edge;
};

struct edge_cells {
  std::uint64_t ax, bx, ay, by;
};

}  // namespace

long count_self_intersections(dense2D<double> const& points, bool closed) {
  std::size_t const m = points.cols() < 2 ? 0 : points.cols() - 1;
  if (m < 3) return 0;
  double lo[2] = {DBL_MAX, DBL_MAX};
  double total = 0, longest = 0;
  for (std::size_t j = 0; j <= m; ++j)
    for (int i = 0; i < 2; ++i) lo[i] = std::fmin(lo[i], points(i, j));
  for (std::size_t e = 0; e < m; ++e) {
    double const len = point_distance(2, points.col(e), points.col(e + 1));
    total += len;
    longest = std::fmax(longest, len);
  }
  double cell = std::fmax(kCellPerMeanEdge * total / static_cast<double>(m),
                          longest / kLongestEdgeCells);
  if (!(cell > 0) || !std::isfinite(cell)) return 0;  // every node on one point
  // Cells are numbered within 2^31 per side: a larger grid would mean a
  // line some 2^30 mean edges across, whose cells are merged at the far
  // side, which costs tests but never misses a crossing.
  constexpr double kSide = 2147483647.0;
  auto index = [&](double v, double origin) -> std::uint64_t {
    double const i = std::floor((v - origin) / cell);
    return static_cast<std::uint64_t>(i < kSide ? (i > 0 ? i : 0) : kSide);
  };
  auto cells_of = [&](std::size_t e) {
    double const* a = points.col(e);
    double const* b = points.col(e + 1);
    return edge_cells{index(std::fmin(a[0], b[0]), lo[0]), index(std::fmax(a[0], b[0]), lo[0]),
                      index(std::fmin(a[1], b[1]), lo[1]), index(std::fmax(a[1], b[1]), lo[1])};
  };
  std::size_t entries = 0;
  for (std::size_t e = 0; e < m; ++e) {
    edge_cells const c = cells_of(e);
    entries += static_cast<std::size_t>((c.bx - c.ax + 1) * (c.by - c.ay + 1));
  }
  // The entries grouped by a hash of their cell (a counting sort into about
  // one bucket per entry): cells that share a bucket are told apart below.
  std::size_t buckets = 1;
  int shift = 64;
  while (buckets < entries) {
    buckets *= 2;
    --shift;
  }
  auto bucket = [&](std::uint64_t cell) {
    return shift == 64 ? 0 : static_cast<std::size_t>((cell * 0x9E3779B97F4A7C15ull) >> shift);
  };
  dense1D<cell_entry, 8> list(entries);
  dense1D<std::size_t, 8> start(buckets + 1, 0);
  if (list.size() != entries || start.size() != buckets + 1) return -1;
  for (std::size_t e = 0; e < m; ++e) {
    edge_cells const c = cells_of(e);
    for (std::uint64_t y = c.ay; y <= c.by; ++y)
      for (std::uint64_t x = c.ax; x <= c.bx; ++x) ++start[bucket((y << 32) | x) + 1];
  }
  for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  for (std::size_t e = 0; e < m; ++e) {
    edge_cells const c = cells_of(e);
    for (std::uint64_t y = c.ay; y <= c.by; ++y)
      for (std::uint64_t x = c.ax; x <= c.bx; ++x) {
        std::uint64_t const cell = (y << 32) | x;
        list[start[bucket(cell)]++] = {cell, e};
      }
  }
  // start[b] now ends bucket b; bucket b begins where bucket b - 1 ends.

  auto neighbours = [&](std::size_t e, std::size_t f) {
    return e + 1 == f || f + 1 == e || (closed && ((e == 0 && f == m - 1) || (f == 0 && e == m - 1)));
  };
  long count = 0;
  std::uint64_t tests = 0;
  for (std::size_t b = 0; b < buckets && tests < kMostPairTests; ++b) {
    std::size_t const p = b == 0 ? 0 : start[b - 1], q_end = start[b];
    for (std::size_t i = p; i < q_end; ++i)
      for (std::size_t k = i + 1; k < q_end; ++k) {
        if (++tests > kMostPairTests) break;
        if (list[i].cell != list[k].cell) continue;
        std::uint64_t const x = list[i].cell & 0xffffffffu, y = list[i].cell >> 32;
        std::size_t const e = list[i].edge, f = list[k].edge;
        if (neighbours(e, f)) continue;
        edge_cells const ce = cells_of(e), cf = cells_of(f);
        if (std::max(ce.ax, cf.ax) != x || std::max(ce.ay, cf.ay) != y) continue;
        if (segments_meet(points.col(e), points.col(e + 1), points.col(f), points.col(f + 1)))
          ++count;
      }
  }
  return count;
}

bool report_mesh(int dim, bool closed, curve_line const& line, edge_measures const& m,
                 curve_report& report) {
  std::size_t const edges = line.params.size() - 1;
  curve_report r;
  r.elements = static_cast<unsigned int>(edges);
  r.min_size_ratio = DBL_MAX;
  r.max_size_ratio = 0;
  double previous = 0;
  double first = 0;
  for (std::size_t e = 0; e < edges; ++e) {
    r.max_deviation = std::fmax(r.max_deviation, m.deviation[e]);
    r.max_turning = std::fmax(r.max_turning, m.turning[e]);
    double const len = point_distance(dim, line.points.col(e), line.points.col(e + 1));
    double const target = 0.5 * line.sizes[e] + 0.5 * line.sizes[e + 1];
    double const ratio = len / target;
    r.min_size_ratio = std::fmin(r.min_size_ratio, ratio);
    r.max_size_ratio = std::fmax(r.max_size_ratio, ratio);
    if (e == 0) first = len;
    if (e > 0) r.neighbour_ratio = std::fmax(r.neighbour_ratio, std::fmax(len / previous, previous / len));
    previous = len;
  }
  if (closed && edges > 1)
    r.neighbour_ratio = std::fmax(r.neighbour_ratio, std::fmax(first / previous, previous / first));
  if (dim == 2) {
    long const crossings = count_self_intersections(line.points, closed);
    if (crossings < 0) return false;
    r.self_intersections = static_cast<int>(std::min<long>(crossings, 2147483647L));
  }
  r.law = line.law;
  report = r;
  return true;
}

}  // namespace tavix::filum::detail
