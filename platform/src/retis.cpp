// Mesh-tools services: index and field validation, size clamping, isotropic
// metrics and the edge adjacency of 2-node edges.
#include <tavix/retis.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavix::retis {
namespace {

constexpr unsigned int kNoNeighbor = 4294967295u;

// Largest absolute entry of a packed metric, or NaN when an entry is not
// finite (so that every comparison with it fails).
template <int N>
double largest_entry(double const* m) {
  constexpr int packed = N * (N + 1) / 2;
  double s = 0;
  for (int k = 0; k < packed; ++k) {
    if (!std::isfinite(m[k])) return std::numeric_limits<double>::quiet_NaN();
    s = std::fmax(s, std::fabs(m[k]));
  }
  return s;
}

// Sylvester's criterion on the leading minors. The entries are first divided
// by the largest of them, so that the products of the minors neither
// overflow for huge finite entries nor vanish for tiny ones.
bool is_spd_2d(double const* m) {
  double const s = largest_entry<2>(m);
  if (!(s > 0)) return false;
  double const a = m[0] / s, b = m[1] / s, c = m[2] / s;
  return a > 0 && a * c - b * b > 0;
}

bool is_spd_3d(double const* m) {
  double const s = largest_entry<3>(m);
  if (!(s > 0)) return false;
  double const a11 = m[0] / s, a12 = m[1] / s, a22 = m[2] / s;
  double const a13 = m[3] / s, a23 = m[4] / s, a33 = m[5] / s;
  if (!(a11 > 0) || !(a11 * a22 - a12 * a12 > 0)) return false;
  double const det =
      a11 * (a22 * a33 - a23 * a23) - a12 * (a12 * a33 - a23 * a13) + a13 * (a12 * a23 - a22 * a13);
  return det > 0;
}

// Packed isotropic metric of size h: 1/h^2 on the diagonal.
template <int N>
int iso_to_aniso(dense1D<double, 8> const& sizes, dense2D<double>& metrics) {
  constexpr std::size_t packed = N * (N + 1) / 2;
  std::size_t const m = sizes.size();
  if (!metrics.resize(packed, m)) return -199;
  for (std::size_t j = 0; j < m; ++j) {
    double const lambda = 1.0 / (sizes[j] * sizes[j]);
    double* col = metrics.col(j);
    for (std::size_t k = 0; k < packed; ++k) col[k] = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i)
      col[symmetric_fixed<double, N>::index(i, i)] = lambda;
  }
  return 0;
}

// One end of one edge: the node value in the high half, 2*edge + side in the
// low half (side 0: start node, side 1: end node).
using incidence = std::uint64_t;

std::uint32_t node_of(incidence x) { return static_cast<std::uint32_t>(x >> 32); }
std::size_t edge_of(incidence x) { return static_cast<std::uint32_t>(x) >> 1; }
unsigned side_of(incidence x) { return static_cast<std::uint32_t>(x) & 1u; }

// Stable least-significant-digit radix sort of the incidences on their node
// value, byte by byte: linear in the edge count whatever the node values are,
// and stable, so the incidences of one node stay in edge order.
void sort_by_node(dense1D<incidence, 8>& a, dense1D<incidence, 8>& tmp) {
  std::size_t const n = a.size();
  for (int shift = 32; shift < 64; shift += 8) {
    std::size_t count[257] = {};
    for (std::size_t i = 0; i < n; ++i) ++count[((a[i] >> shift) & 0xffu) + 1];
    if (count[((a[0] >> shift) & 0xffu) + 1] == n) continue;  // one digit only
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (std::size_t i = 0; i < n; ++i) tmp[count[(a[i] >> shift) & 0xffu]++] = a[i];
    for (std::size_t i = 0; i < n; ++i) a[i] = tmp[i];
  }
}

// The first two edges of a node group that meet the node at the given side.
struct first_two {
  std::size_t edge[2] = {SIZE_MAX, SIZE_MAX};
  void add(std::size_t e) {
    if (edge[0] == SIZE_MAX)
      edge[0] = e;
    else if (edge[1] == SIZE_MAX)
      edge[1] = e;
  }
  // The first of them that is not `self`.
  std::size_t other_than(std::size_t self) const { return edge[0] != self ? edge[0] : edge[1]; }
};

// Writes the neighbours of every incidence of one node group [b, e).
void link_group(dense1D<incidence, 8> const& inc, std::size_t b, std::size_t e,
                dense2D<unsigned int>& neighbors) {
  first_two starts, ends;  // edges that start at the node, edges that end there
  for (std::size_t i = b; i < e; ++i) (side_of(inc[i]) == 0 ? starts : ends).add(edge_of(inc[i]));
  for (std::size_t i = b; i < e; ++i) {
    std::size_t const self = edge_of(inc[i]);
    bool const at_end = side_of(inc[i]) == 1;
    // Prefer the edge that continues this edge's direction through the node.
    first_two const& same_way = at_end ? starts : ends;
    first_two const& other_way = at_end ? ends : starts;
    std::size_t nb = same_way.other_than(self);
    if (nb == SIZE_MAX) nb = other_way.other_than(self);
    neighbors(at_end ? 0 : 1, self) = nb == SIZE_MAX ? kNoNeighbor : static_cast<unsigned int>(nb);
  }
}

}  // namespace

bool check_IDs(dense1D<unsigned int, 8> const& ids, unsigned int limit) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] >= limit) return false;
  return true;
}

bool check_IDs(dense2D<unsigned int> const& connect, element_type kind, unsigned int limit) {
  if (kind != EDGE2) return false;
  std::size_t const m = connect.cols();
  if (m == 0) return true;
  if (connect.rows() < 2) return false;
  std::size_t const rows = connect.rows();
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t i = 0; i < rows; ++i)
      if (connect(i, j) >= limit) return false;
  return true;
}

bool are_valid_metrics(dense1D<double, 8> const& sizes) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < sizes.size(); ++i)
    if (!(sizes[i] > 0) || sizes[i] == inf) return false;
  return true;
}

bool are_valid_metrics(dense2D<double> const& metrics) {
  if (metrics.empty()) return true;
  bool (*is_spd)(double const*) = nullptr;
  if (metrics.rows() == 3)
    is_spd = is_spd_2d;
  else if (metrics.rows() == 6)
    is_spd = is_spd_3d;
  else
    return false;
  for (std::size_t j = 0; j < metrics.cols(); ++j)
    if (!is_spd(metrics.col(j))) return false;
  return true;
}

int bound_metrics(dense1D<double, 8>& sizes, double lo, double hi) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] < lo) sizes[i] = lo;
    if (sizes[i] > hi) sizes[i] = hi;
  }
  return 0;
}

int metrics_iso_to_aniso2d(dense1D<double, 8> const& sizes, dense2D<double>& metrics) {
  return iso_to_aniso<2>(sizes, metrics);
}

int metrics_iso_to_aniso3d(dense1D<double, 8> const& sizes, dense2D<double>& metrics) {
  return iso_to_aniso<3>(sizes, metrics);
}

int get_neighbors(dense2D<unsigned int> const& connect, element_type kind, bool /*flag*/,
                  dense2D<unsigned int>& neighbors) {
  std::size_t const m = connect.cols();
  if (kind != EDGE2 || (m > 0 && connect.rows() < 2)) return -1;
  // Edge numbers must fit the 31 bits left beside the side bit, and the
  // neighbours must fit an unsigned int below the no-neighbour value.
  if (m > (std::size_t{1} << 31) - 1) return -199;
  dense1D<incidence, 8> inc, tmp;
  if (!inc.resize(2 * m) || !tmp.resize(2 * m)) return -199;
  for (std::size_t e = 0; e < m; ++e)
    for (unsigned side = 0; side < 2; ++side)
      inc[2 * e + side] = (static_cast<incidence>(connect(side, e)) << 32) | (2 * e + side);
  if (m > 0) sort_by_node(inc, tmp);
  // The edges are read in full before the output is touched, so `neighbors`
  // may even be the connectivity itself.
  if (!neighbors.resize(2, m)) return -199;
  for (std::size_t b = 0; b < 2 * m;) {
    std::size_t e = b + 1;
    while (e < 2 * m && node_of(inc[e]) == node_of(inc[b])) ++e;
    link_group(inc, b, e, neighbors);  // writes both rows of every edge
    b = e;
  }
  return 0;
}

}  // namespace tavix::retis
