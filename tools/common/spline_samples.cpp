/*
 * Samples a spline segment by segment into one flat coordinate list, with the dimension picked at
 * run time from the rows of the position matrix.
 */
#include "spline_samples.h"

namespace filum_tool {
namespace {

template <int N>
bool sample_segments(tavix::dense2D<double> const& pos, tavix::dense1D<unsigned int, 8> const& c,
                     int per_segment, std::vector<double>& out) {
  tavix::vector_fixed<double, N> p;
  for (std::size_t k = 1; k + 2 < c.size(); ++k) {
    // Later segments skip s = 0, the end point of the one before. A chain of 5 with 16 steps gives
    // 17 + 16 = 33 points.
    for (int s = k == 1 ? 0 : 1; s <= per_segment; ++s) {
      double const t = double(s) / per_segment;
      if (tavix::filum::spline_point(pos, c[k - 1], c[k], c[k + 1], c[k + 2], t, p) != 0)
        return false;
      for (int d = 0; d < N; ++d) out.push_back(p[d]);
    }
  }
  return true;
}

}  // namespace

std::vector<double> spline_samples(tavix::dense2D<double> const& pos,
                                   tavix::dense1D<unsigned int, 8> const& chain, int per_segment) {
  std::vector<double> out;
  if (chain.size() < 4 || per_segment < 1) return out;
  bool const ok = pos.rows() == 2 ? sample_segments<2>(pos, chain, per_segment, out)
                                  : sample_segments<3>(pos, chain, per_segment, out);
  // Drops the points gathered before a failure, so callers never get part of a curve.
  if (!ok) out.clear();
  return out;
}

}  // namespace filum_tool
