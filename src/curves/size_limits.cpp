// Step "limit": the largest size, the curvature limits (relative sag,
// chordal and angular tolerance) and the gradation bound, applied to the
// sizes of the samples.
#include <cfloat>
#include <cmath>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/pipeline.h"
#include "kernel/size_laws.h"
#include "spline/detail/spline_segment.h"

namespace tavix::filum::detail {
namespace {

// The curvature limits are a first guess that verification corrects edge
// by edge; aiming a little inside the tolerance spares most corrections.
constexpr double kGuessShare = 0.8;

// Lengths along a smooth curve are measured on the chords of its samples,
// and nodes follow those chords in the parameter: the curve's own length
// between two nodes can fall short of the chords' by a fraction of a
// percent where the parameter's speed dips. Grading a little more steeply
// than asked keeps the bound on the curve itself.
constexpr double kSampledGradeShare = 0.99;

// The turn limits (angular guess, relative sag) may add to the elements
// of the caller's sizes at most this many times what the curve's turning
// needs, as the resizing rounds of verification may multiply the first
// count by as much (kResizeGrowth).
constexpr double kGuessBudget = 8;
// The floor of the turn limits is found to this ratio: its count is then
// within a few percent of the budget.
constexpr double kFloorPrecision = 1.05;

// Past a right angle the sine of a turn falls again; the bound of the
// turning rate takes such a turn as a right angle.
constexpr double kRightAngle = 1.5707963267948966;

// How far the curvature at a sample may exceed the rate at which the
// curve turns beside it before it is taken for a cusp's: a curvature peak
// at a point of a spline exceeds the mean rate over its neighbouring
// samples by up to half as much again (the trailing edge of an airfoil),
// a near cusp by orders of magnitude.
constexpr double kCurvatureExcess = 2;

// The least size a limit may set.
constexpr double kLeastSize = DBL_MIN;

// Passes of the gradation sweep around a closed curve: the first carries a
// small size all the way round, the second settles the samples it passed
// before it reached them.
constexpr int kClosedGradePasses = 2;

// Length of the curve between samples a and b (a < b): its integrated arc
// length where the kind gives one, else the chords of the samples.
double length_between(sampled_curve const& s, std::size_t a, std::size_t b) {
  if (!s.arc.empty()) return s.arc[b] - s.arc[a];
  int const dim = static_cast<int>(s.pos.rows());
  double length = 0;
  for (std::size_t j = a; j < b; ++j)
    length += point_distance(dim, s.pos.col(s.chain[j]), s.pos.col(s.chain[j + 1]));
  return length;
}

// A lower bound of the rate at which the curve turns between samples i and
// i + 1: the sine of the angle between their unit tangents (a right angle
// past a right angle) over the length between them; DBL_MAX for a turn
// over no length. The sine falls short of the angle by a sixth of its
// square, which a bound can afford, and spares an arc tangent per sample.
double turning_rate(sampled_curve const& s, std::size_t i) {
  double const* u = s.tangents.col(i);
  double const* v = s.tangents.col(i + 1);
  double dot = 0, sine;
  if (s.pos.rows() == 2) {
    dot = u[0] * v[0] + u[1] * v[1];
    sine = std::fabs(u[0] * v[1] - u[1] * v[0]);
  } else {
    double const x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2];
    double const z = u[0] * v[1] - u[1] * v[0];
    dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    sine = std::sqrt(x * x + y * y + z * z);
  }
  double const turning = dot < 0 ? kRightAngle : sine;
  if (!(turning > 0)) return 0;
  double const length = length_between(s, i, i + 1);
  return length > 0 ? turning / length : DBL_MAX;
}

// The curvature k at a sample, bounded by the rate at which the curve
// turns beside it (`rate`, on the side that turns faster: at a point of a
// C1 spline the curvature is the larger side's too). Near a cusp (a
// stationary point of the parameter) the curvature at a sample runs to
// 1e6 - 1e12 while the curve turns there by no more than a half turn;
// sizes from that curvature would crowd nodes where a few, in proportion
// to the turning, do. On a smooth curve the rate is about the curvature
// and leaves it as it is. Without tangents (a kind that gives none
// unasked) the curvature stays, and so does a polyline's: its discrete
// curvature is the turning at the point over the length beside it
// already, and its tangents, one per segment, see no turning beside its
// last point, whose curvature is its neighbour's.
double turning_curvature(sampled_curve const& s, double k, double rate) {
  if (s.chords_are_curve || s.tangents.cols() != s.params.size()) return k;
  return std::fmin(k, kCurvatureExcess * rate);
}

// Elements the linear size law puts on the samples under `sizes`.
double element_count(sampled_curve const& s, dense1D<double, 8> const& sizes) {
  double count = 0;
  for (std::size_t j = 0; j + 1 < sizes.size(); ++j)
    count += normalized_edge_length(length_between(s, j, j + 1), sizes[j], sizes[j + 1]);
  return count;
}

// The least turning of the tangent over one edge that the turn limits
// allow: the guess share of the angular tolerance, and for a relative sag
// s the angle 2 acos(1 - s) that a chord of that sag spans on a circle.
// DBL_MAX when neither is set.
double least_turn_per_edge(curve_options const& o) {
  double turn = DBL_MAX;
  if (o.angular_error > 0) turn = kGuessShare * o.angular_error;
  if (o.relative_sag > 0 && o.relative_sag < 1)
    turn = std::fmin(turn, 2 * std::acos(1 - o.relative_sag));
  return turn;
}

// Elements the turning of the curve needs at `turn_per_edge` per edge: its
// tangent's turning between neighbouring samples, summed, over that.
double turning_count(sampled_curve const& s, double turn_per_edge) {
  std::size_t const n = s.params.size();
  if (s.tangents.cols() != n) return 0;
  int const dim = static_cast<int>(s.pos.rows());
  double turning = 0;
  for (std::size_t j = 0; j + 1 < n; ++j)
    turning += angle_between(dim, s.tangents.col(j), s.tangents.col(j + 1));
  return turning / turn_per_edge;
}

// The caller's size at a sample of curvature k limited by the largest
// size and the chordal guess (a chord of sag c on any bend is at least
// 2 c long, so this guess never runs to a tiny size).
double limited_own_size(curve_options const& o, double h, double k) {
  // Comparisons rather than fmin and fmax where the sizes are numbers: this
  // runs once per sample of a curve of millions.
  double size = h < o.max_size ? h : o.max_size;
  if (o.chordal_error > 0)
    size = std::fmin(size, std::fmax(o.min_size, chordal_size(kGuessShare * o.chordal_error, k)));
  return size > kLeastSize ? size : kLeastSize;
}

// The size the turn limits (relative sag and the angular guess) set at
// a sample of curvature k, never below min_size; DBL_MAX where neither
// acts.
double turn_size(curve_options const& o, double k) {
  double h = DBL_MAX;
  if (o.relative_sag > 0) h = std::fmin(h, std::fmax(o.min_size, chordal_size(-o.relative_sag, k)));
  if (o.angular_error > 0 && k > 0)
    h = std::fmin(h, std::fmax(o.min_size, kGuessShare * o.angular_error / k));
  // A limit whose formula underflows (a relative sag of 1e-300 on a
  // sharp bend) gives no size at all, which the size law would read as
  // "no limit": the least normal size stands for it.
  return std::fmax(h, kLeastSize);
}

// The seam's two samples take the smaller size, then the sizes are graded.
void finish_sizes(sampled_curve const& samples, double g, bool closed, dense1D<double, 8>& sizes) {
  std::size_t const n = sizes.size();
  if (closed) sizes[0] = sizes[n - 1] = std::fmin(sizes[0], sizes[n - 1]);
  grade_sizes(samples, g, closed, sizes);
}

}  // namespace

void grade_sizes(sampled_curve const& samples, double g, bool closed, dense1D<double, 8>& sizes) {
  if (!(g < DBL_MAX)) return;
  if (!samples.chords_are_curve) g *= kSampledGradeShare;
  std::size_t const n = sizes.size();
  int const dim = static_cast<int>(samples.pos.rows());
  auto gap = [&](std::size_t a, std::size_t b) {
    return point_distance(dim, samples.pos.col(samples.chain[a]), samples.pos.col(samples.chain[b]));
  };
  int const passes = closed ? kClosedGradePasses : 1;
  for (int p = 0; p < passes; ++p) {
    for (std::size_t j = 1; j < n; ++j)
      sizes[j] = std::fmin(sizes[j], sizes[j - 1] + g * gap(j - 1, j));
    if (closed) sizes[0] = sizes[n - 1] = std::fmin(sizes[0], sizes[n - 1]);
    for (std::size_t j = n - 1; j-- > 0;)
      sizes[j] = std::fmin(sizes[j], sizes[j + 1] + g * gap(j, j + 1));
    if (closed) sizes[0] = sizes[n - 1] = std::fmin(sizes[0], sizes[n - 1]);
  }
}

bool limit_sizes(sampled_curve const& samples, curve_options const& options, bool closed,
                 dense1D<double, 8>& sizes) {
  std::size_t const n = sizes.size();
  double const turn_per_edge = least_turn_per_edge(options);
  // Only a gradation spreads the sizes of a tight turn along the curve;
  // then the caller's own sizes are kept, to tell the cost of the turn
  // limits apart from theirs. The budget is measured by the turning of the
  // samples' tangents: a kind that gives none unasked keeps its sizes.
  bool const has_tangents = samples.tangents.cols() == n;
  bool const spreads = turn_per_edge < DBL_MAX && options.gradation < DBL_MAX && has_tangents;
  dense1D<double, 8> own, turn;
  if (spreads && (!own.resize(n) || !turn.resize(n))) return false;
  bool const by_curvature = turn_per_edge < DBL_MAX || options.chordal_error > 0;
  double* const size = sizes.data();
  double rate_before = 0;  // of the interval that ends at sample j
  for (std::size_t j = 0; j < n; ++j) {
    // The chordal guess takes the curvature as it is: it never runs below
    // 1.6 times the tolerance, so a cusp costs it little.
    double const k = by_curvature ? curvature_at(samples, j) : 0;
    double const h = limited_own_size(options, size[j], k);
    double t = DBL_MAX;
    if (turn_per_edge < DBL_MAX) {
      double const rate_after = j + 1 < n && has_tangents ? turning_rate(samples, j) : 0;
      t = turn_size(options, turning_curvature(samples, k, std::fmax(rate_before, rate_after)));
      rate_before = rate_after;
    }
    if (spreads) {
      own[j] = h;
      turn[j] = t;
    }
    size[j] = t < h ? t : h;
  }
  finish_sizes(samples, options.gradation, closed, sizes);
  if (!spreads) return true;
  double const turning_need = turning_count(samples, turn_per_edge);
  double const guess = element_count(samples, sizes);
  if (guess <= kGuessBudget * (turning_need + 1)) return true;
  dense1D<double, 8> graded;
  if (!graded.copy(own)) return false;
  finish_sizes(samples, options.gradation, closed, graded);
  double const allowed = element_count(samples, graded) + kGuessBudget * (turning_need + 1);
  if (guess <= allowed) return true;
  // A tight turn (a spline's loop between near-duplicate points, 1e-9
  // across) asks for sizes that the gradation spreads over the whole
  // curve: at g = 0 the curve's length over the loop's size in nodes. The
  // turn limits are then floored so that the count stays within the
  // budget, and verification splits the edges that still turn too much,
  // which costs nodes in proportion to the turning.
  return floor_to_budget(samples, options.gradation, closed, own, turn, allowed, sizes);
}

bool floor_to_budget(sampled_curve const& samples, double g, bool closed,
                     dense1D<double, 8> const& own, dense1D<double, 8> const& limits,
                     double allowed, dense1D<double, 8>& sizes) {
  std::size_t const n = own.size();
  dense1D<double, 8> graded(n);
  if (graded.size() != n) return false;
  auto floored = [&](double floor, dense1D<double, 8>& out) {
    for (std::size_t j = 0; j < n; ++j) out[j] = std::fmin(own[j], std::fmax(limits[j], floor));
    finish_sizes(samples, g, closed, out);
  };
  floored(0, graded);
  if (element_count(samples, graded) <= allowed) {
    for (std::size_t j = 0; j < n; ++j) sizes[j] = graded[j];
    return true;
  }
  // Bisection of the floor's logarithm: the count falls as the floor
  // rises, and at the curve's length (or the largest own size) the limits
  // no longer act.
  double lo = DBL_MAX, hi = length_between(samples, 0, n - 1);
  for (std::size_t j = 0; j < n; ++j) {
    lo = std::fmin(lo, limits[j]);
    if (own[j] < DBL_MAX) hi = std::fmax(hi, own[j]);
  }
  while (hi > lo * kFloorPrecision) {
    double const mid = std::sqrt(lo) * std::sqrt(hi);
    floored(mid, graded);
    if (element_count(samples, graded) <= allowed)
      hi = mid;
    else
      lo = mid;
  }
  floored(hi, sizes);
  return true;
}

}  // namespace tavix::filum::detail
