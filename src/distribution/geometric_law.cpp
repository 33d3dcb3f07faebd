// Geometric grading. Every equation is solved on logarithms (a length over a
// first cell may be 1e600, and ratios within an ulp of 1 must not cancel),
// and by bisection inside a bracket, which cannot diverge.
#include "distribution/detail/geometric_law.h"

#include <cfloat>
#include <cmath>

#include "distribution/detail/mirrored_fill.h"
#include "distribution/detail/root_finding.h"
#include "distribution/detail/series.h"

namespace tavix::filum::detail {
namespace {

// A length that is a whole number of cells up to rounding must not gain a
// sliver cell: a count is taken as enough when it falls short of the length
// by less than this relative amount (a few hundred ulps).
constexpr double kCountSlack = 1e-13;

// The least n >= 1 with h0 (r^n - 1) / (r - 1) >= L, given ln(L / h0); 0
// when it exceeds kMaxLawCells. The closed form lands within one count of
// it, and the sum decides.
std::uint64_t least_count(double r, double log_q) {
  double const estimate =
      r == 1 ? std::exp(log_q) : softplus(std::log(r - 1) + log_q) / std::log1p(r - 1);
  if (!(estimate < static_cast<double>(kMaxLawCells))) return 0;
  auto enough = [&](double n) { return log_geometric_sum(r, n) >= log_q - kCountSlack; };
  double n = std::fmax(1, std::ceil(estimate) - 1);
  while (!enough(n)) n += 1;
  while (n > 1 && enough(n - 1)) n -= 1;
  if (n > static_cast<double>(kMaxLawCells)) return 0;
  return static_cast<std::uint64_t>(n);
}

// The ratio q in [lo, hi] with h0 (q^n - 1) / (q - 1) = L; hi itself when
// the sum at hi already reaches L to rounding.
double solve_ratio(double n, double log_q, double lo, double hi) {
  auto residual = [&](double q) { return log_geometric_sum(q, n) - log_q; };
  if (residual(hi) <= 0) return hi;
  return bisect_root(residual, lo, hi);
}

// The ratio with a given count n >= 2 and L / h0 > 1: between a lower end
// where 1 + (n - 1) q stays below L / h0 and an upper end where q^(n-1)
// alone reaches it.
double ratio_for_count(double n, double log_q) {
  double const lo = 0.5 * std::fmin(1, std::expm1(log_q) / (n - 1));
  double const hi = std::fmax(1, std::fmin(DBL_MAX, std::exp(log_q / (n - 1))));
  return solve_ratio(n, log_q, lo, hi);
}

law_fault check(geometric_law const& law, double length) {
  if (!is_positive_finite(length)) return law_fault::length;
  if (!is_positive_finite(law.first) || law.first > length ||
      (law.first == length && law.count > 1))
    return law_fault::first;
  if (law.ratio && !(*law.ratio >= 1 && *law.ratio <= DBL_MAX)) return law_fault::ratio;
  if (law.max_size && !(*law.max_size >= law.first)) return law_fault::max_size;
  if (law.count > kMaxLawCells || (law.count == 1 && law.first < length)) return law_fault::count;
  if (law.count != 0 && (law.ratio || law.max_size)) return law_fault::conflict;
  if (law.count == 0 && !law.ratio) return law_fault::ratio;
  return law_fault::none;
}

void set_progression(geometric_solution& out, std::uint64_t cells, double q) {
  out = geometric_solution{};
  out.summary.cells = cells;
  out.summary.ratio = cells > 1 ? q : 1;
  out.growth_cells = cells;
}

// The capped variant: growth cells, plateau count and ratio, as the header
// states. r > 1 here, since with r = 1 no cell exceeds the first.
law_fault solve_capped(double h0, double r, double cap, double length, geometric_solution& out) {
  double const log_q = std::log(length) - std::log(h0);
  double const log_cap = std::log(cap) - std::log(h0);
  double const log_r = std::log(r);
  double m = std::fmax(1, std::ceil(log_cap / log_r));
  while (m > 1 && (m - 1) * log_r >= log_cap) m -= 1;
  while (m * log_r < log_cap) m += 1;
  double const growth = h0 * std::exp(log_geometric_sum(std::exp(log_cap / m), m));
  double const room = (length - growth) / cap;
  double const k = std::fmax(1, std::ceil(room));
  if (!(m + k <= static_cast<double>(kMaxLawCells))) return law_fault::too_many;
  double const log_k = std::log(k);
  auto residual = [&](double q) {
    return log_add(log_geometric_sum(q, m), log_k + m * std::log(q)) - log_q;
  };
  double const top = std::exp(log_cap / m);
  double const q = residual(top) <= 0 ? top : bisect_root(residual, 0.0, top);
  set_progression(out, static_cast<std::uint64_t>(m + k), q);
  out.growth_cells = static_cast<std::uint64_t>(m);
  out.plateau = h0 * std::exp(m * std::log(q));
  return law_fault::none;
}

}  // namespace

law_fault solve_geometric(geometric_law const& law, double length, geometric_solution& out) {
  law_fault const fault = check(law, length);
  if (fault != law_fault::none) return fault;
  double const h0 = law.first;
  double const log_q = std::log(length) - std::log(h0);
  geometric_solution solved;
  if (law.count != 0) {
    double const n = static_cast<double>(law.count);
    double q = 1;
    if (law.count == 2) {
      q = (length - h0) / h0;
    } else if (law.count > 2) {
      q = ratio_for_count(n, log_q);
    }
    set_progression(solved, law.count, q);
  } else {
    double const r = *law.ratio;
    std::uint64_t const cells = least_count(r, log_q);
    if (cells == 0) return law_fault::too_many;
    double const q = cells > 1 ? solve_ratio(static_cast<double>(cells), log_q, 0.0, r) : 1;
    set_progression(solved, cells, q);
    double const last_cell = h0 * std::exp(static_cast<double>(cells - 1) * std::log(q));
    if (law.max_size && last_cell > *law.max_size) {
      law_fault const capped = solve_capped(h0, r, *law.max_size, length, solved);
      if (capped != law_fault::none) return capped;
    }
  }
  // A shrinking progression ends in its smallest cell, at the far end of the
  // length, where abscissae are spaced by the rounding of the length: a cell
  // below a few of those roundings would merge two nodes.
  double const q = solved.summary.ratio;
  if (q < 1 && h0 * std::pow(q, static_cast<double>(solved.summary.cells - 1)) <
                   kSmallestFarCell * length)
    return law_fault::count;
  solved.summary.first = h0;
  out = solved;
  return law_fault::none;
}

namespace {

// Node k of the progression, h0 (q^k - 1) / (q - 1), and its cell k, h0 q^k,
// each within a few roundings: through expm1 while q^k is near 1 (where
// q^k - 1 would cancel), else from the cell, (h0 q^k - h0) / (q - 1), which
// stays within the length even where q^k alone overflows (a length over the
// first cell beyond 1e300): the cell is then taken through logarithms.
void progression_node(double h0, double q, double kd, double& node, double& cell) {
  if (q == 1 || kd == 0) {
    node = h0 * kd;
    cell = h0;
    return;
  }
  if (kd == 1) {  // the first cell is h0 itself, to the last bit
    node = h0;
    cell = h0 * q;
    return;
  }
  double const t = kd * std::log1p(q - 1);
  double const power = std::pow(q, kd);
  if (std::fabs(t) < 1) {
    node = h0 * (std::expm1(t) / (q - 1));
    cell = h0 * power;
    return;
  }
  cell = power <= DBL_MAX ? h0 * power : std::exp(std::log(h0) + t);
  node = (cell - h0) / (q - 1);
}

}  // namespace

void fill_geometric(geometric_law const& law, geometric_solution const& solved, double length,
                    double* x) {
  std::uint64_t const n = solved.summary.cells;
  std::uint64_t const m = solved.growth_cells < n ? solved.growth_cells : n - 1;
  double const h0 = law.first;
  double const q = solved.summary.ratio;
  x[0] = 0;
  // Node k0 + j of a block is node k0 plus the j cells after it,
  // h0 q^k0 (q^j - 1) / (q - 1): one product and one sum per node from the
  // table of the j-cell sums.
  double sums[kBlockSteps];
  std::uint64_t const entries = m < kBlockSteps ? m : kBlockSteps;
  for (std::uint64_t j = 0; j < entries; ++j) {
    double unused = 0;
    progression_node(1, q, static_cast<double>(j), sums[j], unused);
  }
  double base_node = 0;
  double base_cell = h0;
  for (std::uint64_t k = 1; k <= m; ++k) {
    std::uint64_t const j = (k - 1) % kBlockSteps;
    if (j == 0) progression_node(h0, q, static_cast<double>(k), base_node, base_cell);
    x[k] = j == 0 ? base_node : base_node + base_cell * sums[j];
  }
  // The plateau is laid from the end, each node a whole number of plateau
  // cells before it, so its cells do not accumulate rounding; its first cell
  // takes up the rounding of the solved ratio.
  for (std::uint64_t k = m + 1; k < n; ++k)
    x[k] = length - static_cast<double>(n - k) * solved.plateau;
  x[n] = length;
}

}  // namespace tavix::filum::detail
