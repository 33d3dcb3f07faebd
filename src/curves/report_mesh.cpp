// Step "report": what the mesh achieved, measured on the line itself.
#include <algorithm>
#include <cfloat>
#include <cmath>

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

// A uniform grid over the line's box with about two cells per edge: each
// edge is listed in every cell its box covers, and a pair is tested in the
// first cell (in row-major order) that both boxes cover, so it is counted
// once.
struct edge_grid {
  double x0 = 0, y0 = 0, cell = 1;
  std::size_t nx = 1, ny = 1;

  std::size_t ix(double x) const { return clamp((x - x0) / cell, nx); }
  std::size_t iy(double y) const { return clamp((y - y0) / cell, ny); }
  static std::size_t clamp(double v, std::size_t n) {
    if (!(v > 0)) return 0;
    auto const i = static_cast<std::size_t>(v);
    return i < n ? i : n - 1;
  }
};

// Cells along each side of the grid are capped so that a line whose box
// is long and thin does not ask for an unbounded grid.
constexpr std::size_t kMaxCellsPerSide = 1u << 15;

}  // namespace

long count_self_intersections(dense2D<double> const& points, bool closed) {
  std::size_t const m = points.cols() < 2 ? 0 : points.cols() - 1;
  if (m < 3) return 0;
  double lo[2] = {DBL_MAX, DBL_MAX}, hi[2] = {-DBL_MAX, -DBL_MAX};
  for (std::size_t j = 0; j <= m; ++j)
    for (int i = 0; i < 2; ++i) {
      lo[i] = std::fmin(lo[i], points(i, j));
      hi[i] = std::fmax(hi[i], points(i, j));
    }
  edge_grid g;
  g.x0 = lo[0];
  g.y0 = lo[1];
  double const w = hi[0] - lo[0], h = hi[1] - lo[1];
  double const area = std::fmax(w * h, 0.0);
  double cell = std::sqrt(area / (2.0 * static_cast<double>(m)));
  double const longest = std::fmax(w, h);
  if (!(cell > longest / static_cast<double>(kMaxCellsPerSide))) cell = longest / kMaxCellsPerSide;
  if (!(cell > 0)) cell = 1;
  g.cell = cell;
  g.nx = std::min(kMaxCellsPerSide, static_cast<std::size_t>(w / cell) + 1);
  g.ny = std::min(kMaxCellsPerSide, static_cast<std::size_t>(h / cell) + 1);
  std::size_t const cells = g.nx * g.ny;

  // Counting sort of (cell, edge) entries.
  dense1D<std::size_t, 8> start(cells + 1, 0);
  if (start.size() != cells + 1) return -1;
  auto box = [&](std::size_t e, std::size_t& ax, std::size_t& bx, std::size_t& ay, std::size_t& by) {
    double const* a = points.col(e);
    double const* b = points.col(e + 1);
    ax = g.ix(std::fmin(a[0], b[0]));
    bx = g.ix(std::fmax(a[0], b[0]));
    ay = g.iy(std::fmin(a[1], b[1]));
    by = g.iy(std::fmax(a[1], b[1]));
  };
  std::size_t entries = 0;
  for (std::size_t e = 0; e < m; ++e) {
    std::size_t ax, bx, ay, by;
    box(e, ax, bx, ay, by);
    for (std::size_t y = ay; y <= by; ++y)
      for (std::size_t x = ax; x <= bx; ++x) ++start[y * g.nx + x + 1];
    entries += (bx - ax + 1) * (by - ay + 1);
  }
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  dense1D<std::size_t, 8> fill(cells, 0), list(entries, 0);
  if (fill.size() != cells || list.size() != entries) return -1;
  for (std::size_t e = 0; e < m; ++e) {
    std::size_t ax, bx, ay, by;
    box(e, ax, bx, ay, by);
    for (std::size_t y = ay; y <= by; ++y)
      for (std::size_t x = ax; x <= bx; ++x) {
        std::size_t const c = y * g.nx + x;
        list[start[c] + fill[c]++] = e;
      }
  }

  auto neighbours = [&](std::size_t e, std::size_t f) {
    return e + 1 == f || f + 1 == e || (closed && ((e == 0 && f == m - 1) || (f == 0 && e == m - 1)));
  };
  long count = 0;
  for (std::size_t y = 0; y < g.ny; ++y)
    for (std::size_t x = 0; x < g.nx; ++x) {
      std::size_t const c = y * g.nx + x;
      for (std::size_t p = start[c]; p < start[c + 1]; ++p)
        for (std::size_t q = p + 1; q < start[c + 1]; ++q) {
          std::size_t const e = list[p], f = list[q];
          if (neighbours(e, f)) continue;
          std::size_t eax, ebx, eay, eby, fax, fbx, fay, fby;
          box(e, eax, ebx, eay, eby);
          box(f, fax, fbx, fay, fby);
          if (std::max(eax, fax) != x || std::max(eay, fay) != y) continue;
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
  report = r;
  return true;
}

}  // namespace tavix::filum::detail
