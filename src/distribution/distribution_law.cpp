// The public law description turned into the internal laws, and their
// refusals into statuses.
#include "distribution/detail/distribution_law.h"

#include <algorithm>
#include <cfloat>

#include "distribution/detail/cosine_law.h"
#include "frame/status.h"

namespace tavix::filum::detail {
namespace {

int status_of(law_fault fault) {
  switch (fault) {
    case law_fault::none:
      return status::ok;
    case law_fault::first:
      return law_bad_first;
    case law_fault::last:
      return law_bad_last;
    case law_fault::ratio:
      return law_bad_ratio;
    case law_fault::max_size:
      return law_bad_max_size;
    case law_fault::count:
      return law_bad_count;
    case law_fault::size:
      return law_bad_size;
    case law_fault::coefficient:
      return law_bad_coefficient;
    case law_fault::conflict:
      return law_conflict;
    case law_fault::too_many:
      return law_too_many_cells;
    case law_fault::length:
    case law_fault::storage:
      break;
  }
  return status::out_of_memory;
}

geometric_law geometric_of(distribution_law const& law) {
  geometric_law g;
  g.first = law.first;
  if (law.ratio != 0) g.ratio = law.ratio;
  if (law.max_size != DBL_MAX) g.max_size = law.max_size;
  g.count = law.count;
  return g;
}

// The larger ratio of the two end pairs of cells, larger over smaller.
double end_pair_ratio(double const* x, std::uint64_t cells) {
  if (cells < 2) return 1;
  double const a = (x[2] - x[1]) / (x[1] - x[0]);
  double const b = (x[cells - 1] - x[cells - 2]) / (x[cells] - x[cells - 1]);
  return std::max({a, 1 / a, b, 1 / b});
}

}  // namespace

std::uint64_t solved_distribution::cells() const {
  switch (kind) {
    case law_kind::geometric:
      return geometric_solved.summary.cells;
    case law_kind::tanh:
      return tanh_solved.summary.cells;
    default:
      return summary.cells;
  }
}

int solve_distribution(distribution_law const& law, double length, solved_distribution& out) {
  solved_distribution s;
  s.kind = law.kind;
  law_fault fault = law_fault::none;
  switch (law.kind) {
    case law_kind::uniform:
      fault = solve_uniform(uniform_law{law.count, law.size}, length, s.summary);
      break;
    case law_kind::geometric:
      s.geometric = geometric_of(law);
      fault = solve_geometric(s.geometric, length, s.geometric_solved);
      break;
    case law_kind::tanh: {
      tanh_law t;
      t.first = law.first;
      t.last = law.last;
      t.count = law.count;
      if (law.ratio != 0) t.ratio = law.ratio;
      fault = solve_tanh(t, length, s.tanh_solved);
      break;
    }
    case law_kind::bump:
      s.bump = bump_law{law.count, law.coefficient};
      fault = solve_bump(s.bump, length, s.summary);
      break;
    case law_kind::cosine:
      fault = solve_cosine(law.count, length, s.summary);
      break;
    case law_kind::sizes:
    default:
      return law_conflict;
  }
  if (fault != law_fault::none) return status_of(fault);
  out = s;
  return status::ok;
}

void fill_distribution(solved_distribution const& solved, double length, double* x) {
  switch (solved.kind) {
    case law_kind::uniform:
      fill_uniform(solved.summary, length, x);
      break;
    case law_kind::geometric:
      fill_geometric(solved.geometric, solved.geometric_solved, length, x);
      break;
    case law_kind::tanh:
      fill_tanh(solved.tanh_solved, length, x);
      break;
    case law_kind::bump:
      fill_bump(solved.bump, solved.summary, length, x);
      break;
    case law_kind::cosine:
      fill_cosine(solved.summary, length, x);
      break;
    case law_kind::sizes:
      break;
  }
}

int fill_distinct(solved_distribution const& solved, double length, dense1D<double, 8>& x) {
  std::uint64_t const cells = solved.cells();
  // Every fill writes all cells + 1 abscissae.
  if (!x.resize_for_overwrite(static_cast<std::size_t>(cells + 1))) return status::out_of_memory;
  double* const a = x.data();
  fill_distribution(solved, length, a);
  // Counted without a branch, so the check streams; it fails rarely.
  std::uint64_t unordered = 0;
  for (std::uint64_t k = 0; k < cells; ++k) unordered += !(a[k] < a[k + 1]);
  return unordered == 0 ? status::ok : law_too_many_cells;
}

law_report report_distribution(solved_distribution const& solved, double const* x) {
  law_summary measured;
  std::uint64_t const cells = solved.cells();
  measure_cells(x, cells, measured);
  law_report r;
  r.cells = static_cast<unsigned>(cells);
  r.first = measured.first;
  r.last = measured.last;
  switch (solved.kind) {
    case law_kind::geometric:
      r.ratio = solved.geometric_solved.summary.ratio;
      break;
    case law_kind::uniform:
      r.ratio = 1;
      break;
    case law_kind::cosine:
      // Cells L sin(pi (2i - 1) / 2n) sin(pi / 2n): their ratios fall from
      // both ends towards the middle, so the end pairs hold the largest.
      r.ratio = end_pair_ratio(x, cells);
      break;
    case law_kind::bump:
      // The size 1 + (c - 1) u^2, u = 2s - 1, changes by 4 (c - 1) u / (1 +
      // (c - 1) u^2) relative to itself, which grows with |u| up to the ends
      // for c <= 2; beyond, its peak moves inside and every pair is measured.
      r.ratio = solved.bump.coefficient <= 2 ? end_pair_ratio(x, cells)
                                             : largest_neighbour_ratio(x, cells);
      break;
    case law_kind::tanh:
      // Cells h_i = L A (u_i - u_(i-1)) / (w_i w_(i-1)) with w = A + (1 - A) u,
      // and u_i - u_(i-1) = sinh(s) / (T cosh t_i cosh t_(i-1)) up to a
      // constant, t_i = d (i/n - 1/2), s = d/n, T = tanh(d/2). So the ratio
      // h_(i+1) / h_i is g(t_i - s) / g(t_i + s) with g(t) = w cosh t =
      // alpha cosh t + beta sinh t, which is C cosh(t + phi), C sinh(t + phi)
      // (of one sign over the line, as w > 0) or C e^(+-t). The ratio is then
      // a monotone function of t_i: its logarithm has derivative
      // tanh(tau - s) - tanh(tau + s) < 0, coth(tau - s) - coth(tau + s) > 0,
      // or 0, tau = t_i + phi. The tan spreading gives cos(tau - s) /
      // cos(tau + s), rising, and the uniform one (w_i - c) / (w_i + c) with
      // w_i linear in i. The ratios are monotone along the line, so the end
      // pairs hold the largest either way.
      r.ratio = end_pair_ratio(x, cells);
      break;
    default:
      r.ratio = largest_neighbour_ratio(x, cells);
  }
  if (solved.kind == law_kind::tanh) r.stretching = solved.tanh_solved.stretching;
  return r;
}

}  // namespace tavix::filum::detail
