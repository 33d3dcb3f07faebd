#include "background_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace filum_cli {
namespace {

// Cell coordinates are held to this magnitude so that they and their
// neighbours fit the 21 bits per axis of the key; a
// point beyond it shares a border cell with its neighbours, which is only
// slower, never wrong, since every candidate is measured.
constexpr double kCellBound = (1 << 20) - 2;

// The points whose size differs from the background, bucketed in a grid of
// cells as wide as the distance over which a point can change the size: a
// query looks at its own cell and the neighbouring ones only.
struct ConeGrid {
  int dim = 2;
  double background = 0, gradation = 0, cell = 1;
  std::vector<double> coords, sizes;                           // of the points off the background
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;  // (cell key, point), sorted

  std::int64_t cell_of(double x) const {
    return static_cast<std::int64_t>(std::floor(std::clamp(x / cell, -kCellBound, kCellBound)));
  }
  static std::uint64_t key(std::int64_t const c[3]) {
    // 21 bits per axis, offset to be non-negative.
    std::uint64_t k = 0;
    for (int i = 0; i < 3; ++i)
      k = (k << 21) | static_cast<std::uint64_t>(c[i] + (std::int64_t{1} << 20));
    return k;
  }

  double size_at(double const* x) const {
    double raised = background, lowered = HUGE_VAL;
    std::int64_t centre[3] = {0, 0, 0};
    for (int i = 0; i < dim; ++i) centre[i] = cell_of(x[i]);
    int const reach_z = dim == 3 ? 1 : 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -reach_z; dz <= reach_z; ++dz) {
          std::int64_t const c[3] = {centre[0] + dx, centre[1] + dy, centre[2] + dz};
          std::uint64_t const k = key(c);
          auto it =
              std::lower_bound(keyed.begin(), keyed.end(), std::make_pair(k, std::uint32_t{0}));
          for (; it != keyed.end() && it->first == k; ++it) {
            double const* p = &coords[static_cast<std::size_t>(it->second) * dim];
            double d = 0;
            for (int i = 0; i < dim; ++i) d += (x[i] - p[i]) * (x[i] - p[i]);
            double const h = sizes[it->second], change = gradation * std::sqrt(d);
            if (h < background)
              lowered = std::min(lowered, h + change);
            else
              raised = std::max(raised, h - change);
          }
        }
    return std::min(raised, lowered);
  }
};

}  // namespace

tavix::filum::size_function background_size_function(tavix::dense2D<double> const& points,
                                                     tavix::dense1D<double, 8> const& sizes,
                                                     double background, double gradation) {
  auto grid = std::make_shared<ConeGrid>();
  grid->dim = static_cast<int>(points.rows());
  grid->background = background;
  grid->gradation = gradation;
  double least = background, most = background;
  grid->coords.reserve(points.cols() * points.rows());
  grid->sizes.reserve(points.cols());
  for (std::size_t j = 0; j < points.cols(); ++j) {
    if (sizes[j] == background) continue;
    least = std::min(least, sizes[j]);
    most = std::max(most, sizes[j]);
    for (int i = 0; i < grid->dim; ++i) grid->coords.push_back(points(i, j));
    grid->sizes.push_back(sizes[j]);
  }
  // A point's size that is not > 0 (NaN included) leaves no field: every
  // size is NaN, which the curve front end refuses.
  bool const valid =
      std::all_of(sizes.begin(), sizes.begin() + points.cols(), [](double h) { return h > 0; });
  // Without gradation a point's size holds everywhere: the largest, or the
  // smallest where one is below the background.
  double const flat = !valid ? std::nan("") : least < background ? least : most;
  if (!valid || gradation == 0 || grid->sizes.empty()) {
    return [flat](tavix::dense2D<double> const& p, tavix::dense1D<double, 8>& out) {
      for (std::size_t j = 0; j < p.cols(); ++j) out[j] = flat;
      return 0;
    };
  }
  // A point changes the size within |its size - background| / gradation.
  grid->cell = std::max(background - least, most - background) / gradation;
  std::size_t const n = grid->sizes.size();
  grid->keyed.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::int64_t c[3] = {0, 0, 0};
    for (int i = 0; i < grid->dim; ++i) c[i] = grid->cell_of(grid->coords[k * grid->dim + i]);
    grid->keyed.emplace_back(ConeGrid::key(c), static_cast<std::uint32_t>(k));
  }
  std::sort(grid->keyed.begin(), grid->keyed.end());
  return [grid](tavix::dense2D<double> const& p, tavix::dense1D<double, 8>& out) {
    for (std::size_t j = 0; j < p.cols(); ++j) out[j] = grid->size_at(p.col(j));
    return 0;
  };
}

}  // namespace filum_cli
