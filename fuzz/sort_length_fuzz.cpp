// sort and both length overloads on hostile keys, polylines and edges.
#include <filum.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

void sort(Input& in) {
  std::size_t const n = in.small(16);
  tavix::dense1D<double, 8> keys = in.reals(n);
  // One byte value in sixteen draws the length of vals on its own, so it can differ from that of
  // keys.
  tavix::dense1D<unsigned int, 8> vals = in.indices(in.byte() < 16 ? in.small(16) : n, 50);
  Snapshot const k_before(keys), v_before(vals);
  std::vector<std::pair<double, unsigned>> records;
  // Stops at the shorter array, so unequal lengths are not read past their end. The list is used
  // only after a success, when both sizes are known to be n.
  for (std::size_t i = 0; i < keys.size() && i < vals.size(); ++i) records.emplace_back(keys[i], vals[i]);
  // The addresses are kept to check that a successful sort works in the caller's storage and does
  // not swap in a new buffer.
  double const* const kdata = keys.data();
  unsigned const* const vdata = vals.data();
  int const status = tavix::filum::sort(keys, vals);
  FUZZ_REQUIRE(documented(status, {0, -1, -199}), "status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(k_before.unchanged() && v_before.unchanged(), "changed, status %d", status);
    return;
  }
  FUZZ_REQUIRE(keys.size() == n && vals.size() == n && keys.data() == kdata && vals.data() == vdata,
               "sizes or storage changed");
  // The same records, ordered by (key, value) with NaN keys last.
  auto before = [](std::pair<double, unsigned> const& a, std::pair<double, unsigned> const& b) {
    bool const na = std::isnan(a.first), nb = std::isnan(b.first);
    // Exactly one key is NaN here, and a goes first when that key is b's. Without this test NaN
    // would compare as neither less nor greater than any number, and the order would not be
    // consistent.
    if (na != nb) return nb;
    if (!na && a.first != b.first) return a.first < b.first;
    return a.second < b.second;
  };
  std::vector<std::pair<double, unsigned>> got;
  for (std::size_t i = 0; i < n; ++i) got.emplace_back(keys[i], vals[i]);
  // Only a strict descent between neighbours fails, so equal records may stand side by side. The
  // order is transitive, so checking neighbours covers the whole array.
  for (std::size_t i = 1; i < n; ++i) FUZZ_REQUIRE(!before(got[i], got[i - 1]), "order at %zu", i);
  // Turns keys into integers so that lists holding NaN can be compared, since NaN is unequal even
  // to itself. Both lists are then sorted the same way, which makes the comparison independent of
  // order but still sensitive to how often a record occurs.
  auto bits = [](std::vector<std::pair<double, unsigned>> v) {
    std::vector<std::pair<std::uint64_t, unsigned>> out;
    for (auto const& r : v) {
      std::uint64_t b;
      std::memcpy(&b, &r.first, sizeof b);
      // -0 and +0 are equal keys and may trade places with each other.
      if (r.first == 0) b = 0;
      if (std::isnan(r.first)) b = 1;
      out.emplace_back(b, r.second);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  FUZZ_REQUIRE(bits(records) == bits(got), "records lost or invented");
}

void length(Input& in) {
  std::size_t const dim = in.dim();
  unsigned const nodes = in.small(10);
  tavix::dense2D<double> const pos = in.coords(dim, nodes);
  // A negative start value can't be a length, so finding it after the call shows that len was not
  // written.
  double len = -7.25;
  int status;
  if (in.flag()) {
    tavix::dense1D<unsigned int, 8> const ids = in.indices(in.small(10), nodes);
    status = tavix::filum::length(pos, ids, len);
  } else {
    // One byte value in eight draws the row count, so edge matrices without exactly two rows reach
    // this overload too.
    tavix::dense2D<unsigned int> e = in.matrix_of<unsigned int>(in.byte() < 32 ? in.small(3) : 2, in.small(10));
    for (std::size_t j = 0; j < e.cols(); ++j)
      for (std::size_t i = 0; i < e.rows(); ++i) e(i, j) = in.index(nodes);
    status = tavix::filum::length(pos, e, len);
  }
  FUZZ_REQUIRE(documented(status, {0, -1, -2}), "status %d", status);
  FUZZ_REQUIRE(len != -7.25, "len not written");
  if (status == -1) FUZZ_REQUIRE(len == 0, "len %g on -1", len);
  // Written as a negation so that a NaN length, which hostile coordinates can cause, passes; len
  // >= 0 would reject it.
  FUZZ_REQUIRE(!(len < 0), "negative length %g", len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  if (in.flag())
    sort(in);
  else
    length(in);
  return 0;
}
