// The fill shared by the laws that are evaluated from both ends: node i and
// node cells - i come from one evaluation, so a law symmetric about the
// middle gives mirrored abscissae, and the small cells at either end are
// measured from their own end instead of being the difference of two large
// abscissae.
#pragma once

#include <cstdint>

namespace tavix::filum::detail {

/// The direct evaluations of a recurrence that drifts by a rounding per
/// step: every 64th step, which bounds the drift to 64 roundings while the
/// direct evaluation costs a 64th of a call per node.
constexpr std::uint64_t kResyncSteps = 64;

/// Writes x[0] = 0, x[cells] = length and, for i = 1 .. cells / 2 in that
/// order, x[i] = near and x[cells - i] = length - far from `ends(i, near,
/// far)`: near is the abscissa of node i from the start, far the distance of
/// node cells - i from the end. The middle node of an even count takes near.
template <class Ends>
void fill_from_both_ends(std::uint64_t cells, double length, double* x, Ends&& ends) {
  x[0] = 0;
  x[cells] = length;
  std::uint64_t const half = cells / 2;
  for (std::uint64_t i = 1; i <= half; ++i) {
    double near = 0;
    double far = 0;
    ends(i, near, far);
    x[i] = near;
    if (cells - i != i) x[cells - i] = length - far;
  }
}

/// cos(k a) and sin(k a) for k = 0, 1, 2, ... in order: a rotation per step,
/// evaluated directly every kResyncSteps steps.
class rotation_steps {
 public:
  explicit rotation_steps(double angle);
  /// Advances to the next k (the first call gives k = 0).
  void next(double& c, double& s);

 private:
  double angle_;
  double step_c_;
  double step_s_;
  double c_ = 1;
  double s_ = 0;
  std::uint64_t k_ = 0;
};

}  // namespace tavix::filum::detail
