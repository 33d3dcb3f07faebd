// The fill shared by the laws that are evaluated from both ends: node i and
// node cells - i come from one evaluation, so a law symmetric about the
// middle gives mirrored abscissae, and the small cells at the far end are
// computed as distances from that end instead of differences of two large
// abscissae.
#pragma once

#include <cstdint>

namespace tavix::filum::detail {

/// Nodes are evaluated in blocks of this many: each block evaluates its
/// first node directly and the others by one addition formula from a table
/// of the first kBlockSteps steps, built once per fill. Every node is then a
/// few roundings from its closed form, with no drift along the block, and
/// the closed form costs a 64th of a call per node.
constexpr std::uint64_t kBlockSteps = 64;

/// Writes x[0] = 0, x[cells] = length and, for i = 1 .. cells / 2 in that
/// order, x[i] = near and x[cells - i] = far from `ends(i, near, far)`. The
/// middle node of an even count takes near.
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
    if (cells - i != i) x[cells - i] = far;
  }
}

/// cos(k a) and sin(k a) for k = 1, 2, ... in order: cos and sin of the
/// block's first angle b, then cos(b + j a) = cos b cos ja - sin b sin ja and
/// its sine partner from the table of cos ja, sin ja.
class rotation_steps {
 public:
  /// `steps`: how many values will be asked for (sizes the table).
  rotation_steps(double angle, std::uint64_t steps);
  void next(double& c, double& s) {
    std::uint64_t const j = (k_ - 1) % kBlockSteps;
    if (j == 0) start_block();
    c = base_c_ * table_c_[j] - base_s_ * table_s_[j];
    s = base_s_ * table_c_[j] + base_c_ * table_s_[j];
    ++k_;
  }

 private:
  void start_block();  // cos and sin of the block's first angle
  double angle_;
  double table_c_[kBlockSteps];
  double table_s_[kBlockSteps];
  double base_c_ = 1;
  double base_s_ = 0;
  std::uint64_t k_ = 1;
};

}  // namespace tavix::filum::detail
