// The distribution laws (distribute) on hostile
// lengths, sizes, ratios, counts and coefficients: every status is one the
// header documents, a refusal leaves every output as it was, and a success
// gives abscissae from 0 to the length that grow. FILUM_FUZZ_SHOW=1 in the
// environment prints each decoded law, to read a finding.
#include <filum_laws.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "distribution/detail/distribution_law.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;
namespace f = tavix::filum;

namespace {

constexpr int kSkipped = 1;

f::distribution_law law_of(Input& in) {
  f::distribution_law d;
  d.kind = static_cast<f::law_kind>(in.small(6));
  d.count = in.flag() ? 0 : in.count(300);
  d.first = in.size();
  d.last = in.size();
  d.ratio = in.flag() ? 0 : (in.flag() ? in.real() : 1 + in.between(0, 0.5));
  d.max_size = in.flag() ? DBL_MAX : in.size();
  d.coefficient = in.size();
  d.size = in.flag() ? 0 : in.size();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  f::distribution_law const law = law_of(in);
  double const length = in.size() * (in.flag() ? 1 : 1000);
  // The solve is cheap; the fill and a tanh law's trials are as long as the
  // count, which is skipped when it is real work.
  if (std::isfinite(length) && length > 0) {
    tavix::filum::detail::solved_distribution probe;
    bool const trials = law.kind == f::law_kind::tanh && law.count == 0;
    if (!trials && tavix::filum::detail::solve_distribution(law, length, probe) == 0 &&
        too_much_work(static_cast<double>(probe.cells())))
      return kSkipped;
    // A tanh law's trials fill up to twice the count they settle on, which
    // is at most 32 times the count of uniform spreading (about the length
    // over the geometric mean of the end cells) and about what grows from
    // the smaller end cell to the larger within the bound and then fills
    // the length at the larger. Trials of more than 2^18 cells are real work.
    if (trials) {
      double const big = std::fmax(law.first, law.last), small = std::fmin(law.first, law.last);
      double const r = law.ratio == 0 ? 1.2 : law.ratio;
      double const grown = std::log(big / small) / std::log(r) + length / big;
      double const uniform = length / std::sqrt(law.first * law.last);
      if (!(std::fmin(32 * uniform, 4 * grown) < 262144.0)) return kSkipped;
    }
  }
  if (std::getenv("FILUM_FUZZ_SHOW"))
    std::fprintf(stderr, "kind %d count %u first %.17g last %.17g ratio %.17g max_size %.17g "
                 "coefficient %.17g size %.17g length %.17g\n", static_cast<int>(law.kind),
                 law.count, law.first, law.last, law.ratio, law.max_size, law.coefficient,
                 law.size, length);
  tavix::dense1D<double, 8> x;
  in.prefill(x);
  std::size_t const old = x.size();
  Snapshot const before(x);
  f::law_report report;
  int const status = f::distribute(length, law, x, report);
  FUZZ_REQUIRE(documented(status, {0, -1, -21, -22, -23, -24, -25, -26, -27, -28, -29, -199}),
               "status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(before.unchanged(), "refusal %d changed the abscissae", status);
    return 0;
  }
  std::size_t const n = x.size() - old;
  FUZZ_REQUIRE(n == std::size_t(report.cells) + 1, "%zu abscissae for %u cells", n, report.cells);
  double const* a = x.data() + old;
  FUZZ_REQUIRE(a[0] == 0 && a[n - 1] == length, "ends %g %g of %g", a[0], a[n - 1], length);
  for (std::size_t k = 1; k < n; ++k)
    FUZZ_REQUIRE(a[k] > a[k - 1],
                 "abscissa %zu: %.17g after %.17g; kind %d count %u first %.17g last %.17g "
                 "ratio %.17g max_size %.17g coefficient %.17g size %.17g length %.17g",
                 k, a[k], a[k - 1], static_cast<int>(law.kind), law.count, law.first, law.last,
                 law.ratio, law.max_size, law.coefficient, law.size, length);
  FUZZ_REQUIRE(report.ratio >= 1 || law.kind == f::law_kind::geometric, "ratio %g", report.ratio);
  return 0;
}
