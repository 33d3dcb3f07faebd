#include "background_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace filum_cli {
namespace {

// Points per leaf of the tree: few enough to measure them all, enough that
// the tree stays small.
constexpr std::size_t kLeafPoints = 8;

// The points whose size is below the background, in a tree of boxes that
// each know their least size: a query visits a box only when a point in it
// could lower the size found so far (its least size plus the gradation times
// the distance to the box is below it), nearer boxes first, so that a query
// near many points measures few of them and a query far from all of them
// measures none.
struct ConeTree {
  struct Box {
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    double least = 0;
    std::uint32_t first = 0, last = 0;  // points order[first .. last - 1]
    std::int32_t left = -1, right = -1;
  };

  int dim = 2;
  double background = 0, gradation = 0;
  std::vector<double> coords, sizes;  // of the points below the background
  std::vector<std::uint32_t> order;
  std::vector<Box> boxes;

  double coord(std::uint32_t k, int i) const {
    return coords[static_cast<std::size_t>(k) * dim + i];
  }

  // Builds the box of order[first .. last - 1] and, above a leaf, its two
  // halves split at the median of its longest side. Returns its index.
  std::int32_t build(std::uint32_t first, std::uint32_t last) {
    Box b;
    b.first = first;
    b.last = last;
    b.least = HUGE_VAL;
    for (int i = 0; i < dim; ++i) {
      b.lo[i] = HUGE_VAL;
      b.hi[i] = -HUGE_VAL;
    }
    for (std::uint32_t j = first; j < last; ++j) {
      b.least = std::min(b.least, sizes[order[j]]);
      for (int i = 0; i < dim; ++i) {
        b.lo[i] = std::min(b.lo[i], coord(order[j], i));
        b.hi[i] = std::max(b.hi[i], coord(order[j], i));
      }
    }
    auto const at = static_cast<std::int32_t>(boxes.size());
    boxes.push_back(b);
    if (last - first <= kLeafPoints) return at;
    int axis = 0;
    for (int i = 1; i < dim; ++i)
      if (b.hi[i] - b.lo[i] > b.hi[axis] - b.lo[axis]) axis = i;
    std::uint32_t const middle = first + (last - first) / 2;
    std::nth_element(
        order.begin() + first, order.begin() + middle, order.begin() + last,
        [&](std::uint32_t a, std::uint32_t c) { return coord(a, axis) < coord(c, axis); });
    std::int32_t const left = build(first, middle);
    std::int32_t const right = build(middle, last);
    boxes[static_cast<std::size_t>(at)].left = left;
    boxes[static_cast<std::size_t>(at)].right = right;
    return at;
  }

  // The least size a point of box b can give at x.
  double bound(Box const& b, double const* x) const {
    double d = 0;
    for (int i = 0; i < dim; ++i) {
      double const e = std::max({b.lo[i] - x[i], 0.0, x[i] - b.hi[i]});
      d += e * e;
    }
    return b.least + gradation * std::sqrt(d);
  }

  double size_at(double const* x, std::vector<std::int32_t>& stack) const {
    double h = background;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
      Box const& b = boxes[static_cast<std::size_t>(stack.back())];
      stack.pop_back();
      if (bound(b, x) >= h) continue;
      if (b.left < 0) {
        for (std::uint32_t j = b.first; j < b.last; ++j) {
          double d = 0;
          for (int i = 0; i < dim; ++i)
            d += (x[i] - coord(order[j], i)) * (x[i] - coord(order[j], i));
          h = std::min(h, sizes[order[j]] + gradation * std::sqrt(d));
        }
        continue;
      }
      // The nearer half last, so that it is searched first; a half that
      // cannot lower h is not searched.
      double const bl = bound(boxes[static_cast<std::size_t>(b.left)], x);
      double const br = bound(boxes[static_cast<std::size_t>(b.right)], x);
      std::int32_t const nearer = bl <= br ? b.left : b.right;
      std::int32_t const farther = bl <= br ? b.right : b.left;
      if (std::max(bl, br) < h) stack.push_back(farther);
      if (std::min(bl, br) < h) stack.push_back(nearer);
    }
    return h;
  }
};

}  // namespace

tavix::filum::size_function background_size_function(tavix::dense2D<double> const& points,
                                                     tavix::dense1D<double, 8> const& sizes,
                                                     double background, double gradation) {
  auto tree = std::make_shared<ConeTree>();
  tree->dim = static_cast<int>(points.rows());
  tree->background = background;
  tree->gradation = gradation;
  double least = background;
  tree->coords.reserve(points.cols() * points.rows());
  tree->sizes.reserve(points.cols());
  for (std::size_t j = 0; j < points.cols(); ++j) {
    if (!(sizes[j] < background)) continue;
    least = std::min(least, sizes[j]);
    for (int i = 0; i < tree->dim; ++i) tree->coords.push_back(points(i, j));
    tree->sizes.push_back(sizes[j]);
  }
  // A point's size that is not > 0 (NaN included) leaves no field: every
  // size is NaN, which the curve front end refuses.
  bool const valid =
      std::all_of(sizes.begin(), sizes.begin() + points.cols(), [](double h) { return h > 0; });
  // Without gradation the smallest size holds everywhere.
  double const flat = valid ? least : std::nan("");
  if (!valid || gradation == 0 || tree->sizes.empty()) {
    return [flat](tavix::dense2D<double> const& p, tavix::dense1D<double, 8>& out) {
      for (std::size_t j = 0; j < p.cols(); ++j) out[j] = flat;
      return 0;
    };
  }
  std::size_t const n = tree->sizes.size();
  tree->order.resize(n);
  std::iota(tree->order.begin(), tree->order.end(), std::uint32_t{0});
  tree->boxes.reserve(2 * (n / kLeafPoints + 1));
  tree->build(0, static_cast<std::uint32_t>(n));
  return [tree](tavix::dense2D<double> const& p, tavix::dense1D<double, 8>& out) {
    std::vector<std::int32_t> stack;
    stack.reserve(128);
    for (std::size_t j = 0; j < p.cols(); ++j) out[j] = tree->size_at(p.col(j), stack);
    return 0;
  };
}

}  // namespace filum_cli
