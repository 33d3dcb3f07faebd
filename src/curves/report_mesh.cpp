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
// cross product. Differences whose products would overflow or underflow
// (beyond 1e150 or below 1e-150) are shifted by a power of two first, which
// keeps the sign.
int orientation(double const* a, double const* b, double const* c) {
  double d[4] = {b[0] - a[0], c[1] - a[1], b[1] - a[1], c[0] - a[0]};
  double largest = 0;
  for (double x : d) largest = std::fabs(x) > largest ? std::fabs(x) : largest;
  int const shift = square_shift(largest);
  if (shift != 0)
    for (double& x : d) x = std::ldexp(x, shift);
  double const v = d[0] * d[1] - d[2] * d[3];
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

// Crossings are found on a tree of boxes over runs of consecutive edges:
// the edges of a curve that lie near each other in the chain lie near each
// other in the plane, so the boxes of runs are tight, and two runs far
// apart along a curve that does not fold back meet only where it does.
// A leaf holds kLeafEdges edges; the tree is a complete binary tree over
// the leaves, stored as an array (node i has children 2i and 2i + 1).
constexpr std::size_t kLeafEdges = 8;
// A line folded onto itself many times in one place makes many pairs of
// nearby edges, and the tests grow as their square: past this many pairs
// (of edges whose boxes overlap) the count stops, and what it found is a
// lower bound. The boxes of runs compared are bounded the same way, so a
// count never costs more than a fraction of a second.
constexpr std::uint64_t kMostPairTests = std::uint64_t(1) << 22;
constexpr std::uint64_t kMostBoxTests = std::uint64_t(1) << 26;

struct box {
  double lo[2], hi[2];
};

bool boxes_overlap(box const& a, box const& b) {
  return a.lo[0] <= b.hi[0] && b.lo[0] <= a.hi[0] && a.lo[1] <= b.hi[1] && b.lo[1] <= a.hi[1];
}

class crossing_counter {
 public:
  crossing_counter(dense2D<double> const& points, bool closed)
      : points_(points), closed_(closed), edges_(points.cols() - 1) {}

  // False when storage could not be had.
  bool build() {
    std::size_t const leaves = (edges_ + kLeafEdges - 1) / kLeafEdges;
    while (first_leaf_ < leaves) first_leaf_ *= 2;
    if (!edge_boxes_.resize(edges_) || !tree_.resize(2 * first_leaf_)) return false;
    for (std::size_t e = 0; e < edges_; ++e) edge_boxes_[e] = edge_box(e);
    box const empty = {{DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX}};
    for (std::size_t i = 0; i < 2 * first_leaf_; ++i) tree_[i] = empty;
    for (std::size_t e = 0; e < edges_; ++e) grow(tree_[first_leaf_ + e / kLeafEdges], edge_boxes_[e]);
    for (std::size_t i = first_leaf_; i-- > 1;) {
      grow(tree_[i], tree_[2 * i]);
      grow(tree_[i], tree_[2 * i + 1]);
    }
    return true;
  }

  long count() {
    within(1);
    return count_;
  }

 private:
  static void grow(box& into, box const& b) {
    for (int i = 0; i < 2; ++i) {
      into.lo[i] = b.lo[i] < into.lo[i] ? b.lo[i] : into.lo[i];
      into.hi[i] = b.hi[i] > into.hi[i] ? b.hi[i] : into.hi[i];
    }
  }
  box edge_box(std::size_t e) const {
    double const* a = points_.col(e);
    double const* b = points_.col(e + 1);
    return {{std::fmin(a[0], b[0]), std::fmin(a[1], b[1])},
            {std::fmax(a[0], b[0]), std::fmax(a[1], b[1])}};
  }
  bool exhausted() const { return pair_tests_ > kMostPairTests || box_tests_ > kMostBoxTests; }
  bool is_leaf(std::size_t node) const { return node >= first_leaf_; }
  // Edges of a leaf: [first, end).
  std::size_t first_edge(std::size_t leaf) const { return (leaf - first_leaf_) * kLeafEdges; }
  std::size_t end_edge(std::size_t leaf) const {
    return std::min(edges_, first_edge(leaf) + kLeafEdges);
  }
  bool neighbours(std::size_t e, std::size_t f) const {
    return e + 1 == f || f + 1 == e ||
           (closed_ && ((e == 0 && f == edges_ - 1) || (f == 0 && e == edges_ - 1)));
  }
  void test_pair(std::size_t e, std::size_t f) {
    if (neighbours(e, f) || !boxes_overlap(edge_boxes_[e], edge_boxes_[f])) return;
    ++pair_tests_;
    if (segments_meet(points_.col(e), points_.col(e + 1), points_.col(f), points_.col(f + 1)))
      ++count_;
  }
  // Pairs of edges inside the subtree of `node`.
  void within(std::size_t node) {
    if (exhausted() || first_edge_of(node) >= edges_) return;
    if (!is_leaf(node)) {
      within(2 * node);
      within(2 * node + 1);
      between(2 * node, 2 * node + 1);
      return;
    }
    for (std::size_t e = first_edge(node); e < end_edge(node); ++e)
      for (std::size_t f = e + 1; f < end_edge(node); ++f) test_pair(e, f);
  }
  // Pairs of one edge under `a` and one under `b`.
  void between(std::size_t a, std::size_t b) {
    ++box_tests_;
    if (exhausted() || !boxes_overlap(tree_[a], tree_[b])) return;
    if (!is_leaf(a) || !is_leaf(b)) {
      // Open the node that is higher in the tree (both when level).
      if (!is_leaf(a) && (is_leaf(b) || level(a) <= level(b))) {
        between(2 * a, b);
        between(2 * a + 1, b);
      } else {
        between(a, 2 * b);
        between(a, 2 * b + 1);
      }
      return;
    }
    // Only the edges of each leaf that reach the other leaf's box.
    for (std::size_t e = first_edge(a); e < end_edge(a); ++e) {
      if (!boxes_overlap(edge_boxes_[e], tree_[b])) continue;
      for (std::size_t f = first_edge(b); f < end_edge(b); ++f) test_pair(e, f);
    }
  }
  std::size_t first_edge_of(std::size_t node) const {
    while (!is_leaf(node)) node *= 2;
    return first_edge(node);
  }
  static int level(std::size_t node) {
    int l = 0;
    while (node > 1) {
      node /= 2;
      ++l;
    }
    return l;
  }

  dense2D<double> const& points_;
  bool const closed_;
  std::size_t const edges_;
  std::size_t first_leaf_ = 1;
  dense1D<box, 8> edge_boxes_;
  dense1D<box, 8> tree_;
  std::uint64_t pair_tests_ = 0, box_tests_ = 0;
  long count_ = 0;
};

}  // namespace

long count_self_intersections(dense2D<double> const& points, bool closed) {
  if (points.cols() < 4) return 0;  // fewer than 3 edges
  crossing_counter counter(points, closed);
  if (!counter.build()) return -1;
  return counter.count();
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
