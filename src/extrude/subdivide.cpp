// Re-meshing of a line known only by a parameter and a size at each point:
// the line is measured in units of its local size and new points are placed
// at equal steps of that measure, by the same laws as the line meshers.
#include <filum.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kernel/index_fit.h"
#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/distribution.h"
#include "kernel/element_count.h"
#include "kernel/equal_steps.h"

namespace tavix::filum {
namespace {

using Reals = dense1D<double, 8>;
using Ids = dense1D<unsigned int, 8>;

/// The line to subdivide, gathered from the whole point set: parameter P,
/// size S and cumulative size-measured length A of each of its n points, in
/// one local block.
class gathered_line {
 public:
  bool gather(Reals const& params, Reals const& sizes, Ids const& indices) {
    n_ = indices.size();
    if (!work_.resize(3 * n_)) return false;
    for (std::size_t k = 0; k < n_; ++k) {
      P()[k] = params[indices[k]];
      S()[k] = sizes[indices[k]];
    }
    return true;
  }
  std::size_t size() const { return n_; }
  double* P() { return work_.data(); }
  double* S() { return work_.data() + n_; }
  double* A() { return work_.data() + 2 * n_; }

 private:
  Reals work_;
  std::size_t n_ = 0;
};

/// Fills the cumulative table A (A[0] = 0) and returns the total T: each
/// segment's parameter length measured by the law between its end sizes (0
/// for a segment whose mean size is not positive).
template <class Law>
double cumulative_lengths(gathered_line& line, Law const& law) {
  double const* P = line.P();
  double const* S = line.S();
  double* A = line.A();
  A[0] = 0;
  for (std::size_t k = 1; k < line.size(); ++k)
    A[k] = A[k - 1] + law.elements(std::abs(P[k] - P[k - 1]), S[k - 1], S[k]);
  return A[line.size() - 1];
}

/// Appends the ne - 1 interior points of the new line to `params` and
/// `sizes`, which have room for them: point j at j/ne of the total measure,
/// placed inside its segment by the inverse of the law, with the law's size
/// there. The segment search sweeps forward once over the table and never
/// leaves the line.
template <class Law>
void append_subdivision_points(gathered_line& line, std::uint64_t ne, Law const& law,
                               Reals& params, Reals& sizes) {
  double const* P = line.P();
  double const* S = line.S();
  auto append_point = [&](std::uint64_t /*j*/, std::size_t s, double w) {
    double const u = law.fraction(w, S[s], S[s + 1]);
    FILUM_ENSURE(params.push_back(P[s] + (P[s + 1] - P[s]) * u));
    FILUM_ENSURE(sizes.push_back(law.size(S[s], S[s + 1], u)));
    return true;
  };
  detail::for_each_equal_step(line.A(), line.size(), ne, append_point);
}

/// The largest entry of a non-empty index vector.
unsigned largest_index(Ids const& indices) {
  unsigned top = indices[0];
  for (unsigned i : indices) top = i > top ? i : top;
  return top;
}

}  // namespace

int subdivide(Reals& params, Reals& sizes, Ids const& indices, bool round_up,
              bool force_even, unsigned int nefs_min, unsigned int nefs_max,
              Ids& out_indices) {
  if (indices.size() < 2) return status::bad_argument(2);
  if (largest_index(indices) >= params.size()) return status::bad_argument(2);
  if (nefs_min == 0 || nefs_min > nefs_max) return status::bad_argument(6);
  // Sizes are read at the same entries as parameters, and new points get the
  // same entry in both: a shorter size vector cannot serve. Checked before
  // any size is read, after the count bounds.
  if (sizes.size() < params.size()) return status::bad_argument(2);

  unsigned const first = indices[0];
  unsigned const last = indices[indices.size() - 1];
  gathered_line line;
  if (!line.gather(params, sizes, indices)) return status::out_of_memory;
  detail::linear_size_law const law;
  double const T = cumulative_lengths(line, law);
  // A measure that overflows (parameters near the largest double apart, or
  // sizes far below their parameter steps) places no node at a finite step
  // of it: like a count no unsigned can hold, it is refused.
  if (std::isinf(T)) return status::out_of_memory;
  std::uint64_t const ne = detail::bounded_element_count(T, force_even, nefs_min, nefs_max, round_up);
  std::uint64_t const r = ne - 1;  // new points

  // Room for everything first, so that a failure changes no output's
  // contents and nothing below can fail.
  std::size_t const p = params.size();
  if (!detail::fits_unsigned_indices(p, r)) return status::out_of_memory;
  if (!params.reserve(p + r, 1) || !sizes.reserve(sizes.size() + r, 1) ||
      !out_indices.reserve(out_indices.size() + r + 2, 1))
    return status::out_of_memory;

  FILUM_ENSURE(out_indices.push_back(first));
  if (r > 0) {
    append_subdivision_points(line, ne, law, params, sizes);
    for (std::uint64_t k = 0; k < r; ++k)
      FILUM_ENSURE(out_indices.push_back(static_cast<unsigned>(p + k)));
  }
  FILUM_ENSURE(out_indices.push_back(last));
  return status::ok;
}

}  // namespace tavix::filum
