// Adaptive sampling of a curve: intervals are bisected, a whole level at a
// time (one batch of evaluations), until each one is flat enough, turns
// little enough and is short enough for the sizes asked of it.
#pragma once

#include <tavix/dense.h>

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "nurbs/detail/curve_eval.h"

namespace tavix::filum::detail {

/// An interval may turn by at most this much (radians) whatever the limits:
/// its midpoint then resolves the curvature that the sizes are read from.
constexpr double kMaxSampleTurn = 0.2;
/// Every interval between cuts starts as at least this many equal parts (and
/// the whole interval as at least kInitialParts), so that a symmetric wiggle
/// whose midpoint happens to lie on its chord is still seen.
constexpr std::size_t kInitialSplits = 4;
constexpr std::size_t kInitialParts = 16;
/// An interval narrower than this fraction of the domain is not split again.
constexpr double kNarrowestSample = 1.0 / 1099511627776.0;  // 2^-40
/// Differences of points up to this times their coordinates' magnitude are
/// rounding, not shape.
constexpr double kPointRounding = 64 * DBL_EPSILON;

/// The most samples a sampling may hold (some 200 MB of working storage at
/// most across the meshing steps); a tolerance that needs more is refused.
constexpr std::size_t kMaxCurveSamples = std::size_t{1} << 22;

/// What an interval (a, b) with midpoint m must meet to be kept whole.
struct SampleLimits {
  /// Largest distance of m from the chord line of a and b.
  double sag = DBL_MAX;
  /// Largest turning, estimated as twice the angle between m - a and b - m.
  double turn = kMaxSampleTurn;
  /// cos(turn / 2), kept beside it by set_turn.
  double cos_half_turn = 0.9950041652780258;  // cos(0.1)
  void set_turn(double t) {
    turn = t;
    cos_half_turn = std::cos(0.5 * t);
  }
  /// Largest |m - a| + |b - m|.
  double length = DBL_MAX;
  /// An interval with |m - a| + |b - m| below this is kept whatever it does.
  double min_length = 0;
};

struct CurveSamples {
  dense1D<double, 8> t;    // M increasing parameters, every cut among them
  dense2D<double> points;  // dim x M
};

/// Samples the curve between the ascending `cuts` (the first and last are
/// the ends of its interval). Each kept interval keeps its midpoint too, so
/// that neighbouring samples are half as far apart as the limits allow.
/// `length` is the curve's arc length: a length limit that would need more
/// than kMaxCurveSamples samples along it is refused before any sample is
/// taken.
/// Returns 0, the curve's status (-1), or -199 (storage, or more than
/// kMaxCurveSamples samples).
int sample_curve(CurveEvaluation& curve, double const* cuts, std::size_t n_cuts,
                 SampleLimits const& limits, double length, CurveSamples& out);

}  // namespace tavix::filum::detail
