// mesh_curve on hostile curves (polylines and both spline kinds, open and
// closed, with tangent ends), size fields, limits, tolerances, features and
// counts. A rejection leaves every output as it was; a success gives one
// line of nodes on documented terms: appended after what was there, node
// indices inside pos, parameters non-decreasing, sizes positive, one seam
// node for a closed curve, finite new coordinates, the report's count equal
// to the edges, and the chordal tolerance met by the reported deviation.
#include <filum_curves.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

using Ids = tavix::dense1D<unsigned int, 8>;
using Reals = tavix::dense1D<double, 8>;
using Coords = tavix::dense2D<double>;

// More elements than this is real work, not a finding: such inputs are
// skipped before the call (the library's own answer to them is -199 or a
// long run).
constexpr double kMostElements = 5e3;

double tolerance(Input& in, double length) {
  std::uint8_t const b = in.byte();
  if (b < 16) return Input::special(b);
  if (b < 96) return 0;
  return length * in.between(1e-3, 0.1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  std::size_t const dim = in.dim();
  std::size_t const n = in.small(40);
  Coords pos = in.coords(dim, n);
  tavix::filum::curve c;
  c.kind = static_cast<tavix::filum::curve_kind>(in.small(2));
  c.closed = in.flag();
  c.ends = in.flag() ? tavix::filum::spline_ends::tangent : tavix::filum::spline_ends::free;
  std::size_t const entries = in.small(44);
  for (std::size_t k = 0; k < entries; ++k)
    c.indices.push_back(in.byte() < 200 ? static_cast<unsigned>(k % (n ? n : 1)) : in.index(static_cast<unsigned>(n)));
  double const length = polyline_length(pos, c.indices);

  tavix::filum::curve_options o;
  if (in.flag()) o.size = in.size();
  if (in.byte() < 64) {
    std::size_t const m = in.small(48);
    for (std::size_t k = 0; k < m; ++k) o.sizes.push_back(in.size());
  }
  if (in.byte() < 32) o.metrics = in.metrics(dim == 3 ? 6 : 3, in.small(48));
  double function_size = DBL_MAX;
  if (in.byte() < 24) {
    double const h = in.size();
    function_size = h;
    bool const fail = in.flag();
    o.size_at = [h, fail](Coords const& p, Reals& s) {
      for (std::size_t j = 0; j < s.size(); ++j) s[j] = j % 7 == 3 && fail ? std::nan("") : h * (1 + 0.5 * std::sin(p(0, j)));
      return 0;
    };
  }
  o.min_size = in.byte() < 32 ? in.size() : 0;
  if (in.flag()) o.max_size = in.size();
  o.relative_sag = in.byte() < 32 ? in.step() : 0;
  o.chordal_error = tolerance(in, length);
  o.angular_error = in.byte() < 48 ? in.between(0, 1) + (in.flag() ? 0.05 : 0) : 0;
  if (in.flag()) o.gradation = in.step();
  if (in.byte() < 48) o.feature_angle = in.between(-0.5, 4);
  std::size_t const kept = in.small(3);
  for (std::size_t k = 0; k < kept; ++k) o.keep.push_back(in.index(static_cast<unsigned>(entries)));
  o.nefs_min = in.count(64);
  o.nefs_max = in.byte() < 200 ? 4294967295u : in.count(100000);
  o.even = in.flag();

  // Skip what would be real work: the least size over the length, the
  // count bounds, and tolerances far below the curve's length.
  double least = std::fmin(o.size, o.max_size);
  for (std::size_t k = 0; k < o.sizes.size(); ++k) least = std::fmin(least, std::fabs(o.sizes[k]));
  if (!o.metrics.empty()) {
    double big = 0;
    for (std::size_t j = 0; j < o.metrics.cols(); ++j)
      for (std::size_t i = 0; i < o.metrics.rows(); ++i) big = std::fmax(big, std::fabs(o.metrics(i, j)));
    least = std::fmin(least, 1 / std::sqrt(big));
  }
  if (o.size_at) least = std::fmin(least, 0.5 * std::fabs(function_size));
  if (o.relative_sag > 0 || o.chordal_error > 0 || o.angular_error > 0)
    least = std::fmin(least, std::fmax(o.min_size, 1e-3 * length));
  if (!(length / least < kMostElements) && least < DBL_MAX) return 0;
  if (!(length < 1e100)) return 0;
  if (o.nefs_min > kMostElements) return 0;
  if (o.chordal_error > 0 && o.chordal_error < 1e-3 * length) return 0;
  if (o.angular_error > 0 && o.angular_error < 0.05) return 0;
  // A relative sag s asks for sizes R sqrt(8 s) and samples that turn by
  // that angle: below 1e-8 (sizes under 3e-4 of the radius) the sampling
  // runs to its cap of 2^22 samples, seconds under the sanitizers.
  if (o.relative_sag > 0 && o.relative_sag < 1e-8) return 0;

  tavix::filum::curve_mesh mesh;
  mesh.nodes.push_back(7);
  mesh.params.push_back(0.5);
  mesh.sizes.push_back(1);
  Snapshot const pos0(pos), nodes0(mesh.nodes), params0(mesh.params), sizes0(mesh.sizes),
      edges0(mesh.edges);
  std::size_t const cols0 = pos.cols();
  std::vector<double> const before = values(pos);
  int const status = tavix::filum::mesh_curve(pos, c, o, mesh);
  if (status != 0) {
    FUZZ_REQUIRE(status == -1 || status == -2 || status == -4 || status == -199 ||
                     (status <= -301 && status >= -316),
                 "status %d", status);
    FUZZ_REQUIRE(tavix::filum::curve_status_name(status)[0] != 0, "unnamed %d", status);
    FUZZ_REQUIRE(nodes0.unchanged() && params0.unchanged() && sizes0.unchanged() &&
                     edges0.unchanged(),
                 "outputs changed on status %d", status);
    FUZZ_REQUIRE(status == -199 || pos0.unchanged(), "pos changed on status %d", status);
    return 0;
  }
  std::size_t const m = mesh.nodes.size() - 1;
  FUZZ_REQUIRE(m >= 2 && mesh.nodes[0] == 7 && mesh.params.size() == m + 1 &&
                   mesh.sizes.size() == m + 1,
               "outputs not appended: %zu nodes", m + 1);
  std::size_t const e = mesh.edges.cols();
  FUZZ_REQUIRE(e + 2 == m + 1 && mesh.report.elements == e, "%zu edges for %zu nodes", e, m);
  for (std::size_t j = 1; j <= m; ++j) {
    FUZZ_REQUIRE(mesh.nodes[j] < pos.cols(), "node %u beyond pos", mesh.nodes[j]);
    FUZZ_REQUIRE(mesh.sizes[j] > 0, "size %g", mesh.sizes[j]);
    if (j > 1) FUZZ_REQUIRE(mesh.params[j] >= mesh.params[j - 1], "parameters decrease at %zu", j);
  }
  if (mesh.closed) FUZZ_REQUIRE(mesh.nodes[1] == mesh.nodes[m], "the seam is two nodes");
  for (std::size_t j = 0; j < cols0 * dim; ++j)
    FUZZ_REQUIRE(pos.col(j / dim)[j % dim] == before[j] || std::isnan(before[j]),
                 "an input coordinate changed");
  for (std::size_t j = cols0; j < pos.cols(); ++j)
    for (std::size_t i = 0; i < dim; ++i) FUZZ_REQUIRE(std::isfinite(pos(i, j)), "new node %zu not finite", j);
  if (o.chordal_error > 0)
    FUZZ_REQUIRE(mesh.report.max_deviation <= o.chordal_error, "deviation %g above %g",
                 mesh.report.max_deviation, o.chordal_error);
  return 0;
}
