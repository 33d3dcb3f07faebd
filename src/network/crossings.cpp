// Crossing detection between chains of edges in 2D on a sparse grid: edges
// are bucketed by the cells their pieces touch, pairs sharing a cell become
// candidates, and each candidate pair is tested once.
#include "network/detail/crossings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame/status.h"

namespace tavix::filum::detail {
namespace {

using index_vector = dense1D<unsigned int, 8>;

// Cells per axis stay below 2^26, so that a cell's key (x index times the
// row length plus y index) is exact in 64 bits with room to spare, whatever
// the spread of edge lengths.
constexpr double kFinestCellFraction = 0x1p-26;

struct cell_entry {
  std::uint64_t cell;
  unsigned int edge;  // position in `nodes` of the edge's first node
};

struct edge_pair {
  unsigned int a, b;  // a < b
};

struct box {
  double lo[2], hi[2];
};

double orient(double const* p, double const* q, double const* r) {
  return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
}

// r lies in the bounding box of [p, q]: for a point collinear with them, on
// the segment.
bool within(double const* p, double const* q, double const* r) {
  return std::min(p[0], q[0]) <= r[0] && r[0] <= std::max(p[0], q[0]) &&
         std::min(p[1], q[1]) <= r[1] && r[1] <= std::max(p[1], q[1]);
}

bool opposite(double a, double b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

box edge_box(double const* p, double const* q) {
  return {{std::min(p[0], q[0]), std::min(p[1], q[1])},
          {std::max(p[0], q[0]), std::max(p[1], q[1])}};
}

bool boxes_overlap(box const& a, box const& b) {
  return a.lo[0] <= b.hi[0] && b.lo[0] <= a.hi[0] && a.lo[1] <= b.hi[1] && b.lo[1] <= a.hi[1];
}

// The chains as edges: edge e (a position in `nodes`) joins nodes[e] and
// nodes[e + 1] when both belong to the same chain.
struct chain_edges {
  dense2D<double> const& pos;
  index_vector const& offsets;
  index_vector const& nodes;

  unsigned int chain_of(unsigned int e) const {
    unsigned int const* o = std::upper_bound(offsets.begin(), offsets.end(), e);
    return static_cast<unsigned int>(o - offsets.begin()) - 1;
  }
  bool is_edge(unsigned int e) const { return e + 1 < offsets[chain_of(e) + 1]; }
  double const* start(unsigned int e) const { return pos.col(nodes[e]); }
  double const* end(unsigned int e) const { return pos.col(nodes[e + 1]); }
  bool share_node(unsigned int a, unsigned int b) const {
    return nodes[a] == nodes[b] || nodes[a] == nodes[b + 1] || nodes[a + 1] == nodes[b] ||
           nodes[a + 1] == nodes[b + 1];
  }
};

struct edge_grid {
  double lower[2] = {0, 0};
  double cell = 1;
  std::uint64_t columns = 1, rows = 1;

  std::uint64_t index(double v, int axis, std::uint64_t count) const {
    double const k = std::floor((v - lower[axis]) / cell);
    if (!(k > 0)) return 0;
    return std::min(static_cast<std::uint64_t>(k), count - 1);
  }
  // Calls f(key) for each cell that the box meets.
  template <class F>
  void for_cells(box const& b, F&& f) const {
    std::uint64_t const x0 = index(b.lo[0], 0, columns), x1 = index(b.hi[0], 0, columns);
    std::uint64_t const y0 = index(b.lo[1], 1, rows), y1 = index(b.hi[1], 1, rows);
    for (std::uint64_t x = x0; x <= x1; ++x)
      for (std::uint64_t y = y0; y <= y1; ++y) f(x * rows + y);
  }
};

// The cell is the mean edge length, so that the pieces number at most twice
// the edges.
edge_grid make_grid(chain_edges const& ce) {
  edge_grid g;
  double lo[2] = {DBL_MAX, DBL_MAX}, hi[2] = {-DBL_MAX, -DBL_MAX};
  double total = 0;
  std::size_t count = 0;
  for (unsigned int e = 0; e + 1 < ce.nodes.size(); ++e) {
    if (!ce.is_edge(e)) continue;
    double const *p = ce.start(e), *q = ce.end(e);
    for (int a = 0; a < 2; ++a) {
      lo[a] = std::min({lo[a], p[a], q[a]});
      hi[a] = std::max({hi[a], p[a], q[a]});
    }
    total += std::hypot(q[0] - p[0], q[1] - p[1]);
    ++count;
  }
  if (count == 0) return g;
  double const extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
  g.lower[0] = lo[0];
  g.lower[1] = lo[1];
  g.cell = std::max(total / static_cast<double>(count), extent * kFinestCellFraction);
  if (!(g.cell > 0)) g.cell = 1;  // every edge of length 0 at one point
  g.columns = static_cast<std::uint64_t>((hi[0] - lo[0]) / g.cell) + 1;
  g.rows = static_cast<std::uint64_t>((hi[1] - lo[1]) / g.cell) + 1;
  return g;
}

// Calls f(piece box) for pieces of the edge no longer than the cell, each
// widened by a margin that covers the rounding of its interpolated ends, so
// that a common point of two edges lies in a cell both of them reach.
template <class F>
void for_pieces(double const* p, double const* q, double cell, F&& f) {
  double const dx = q[0] - p[0], dy = q[1] - p[1];
  double const length = std::hypot(dx, dy);
  double const pieces = std::max(1.0, std::ceil(length / cell));
  double const scale = std::max({std::abs(p[0]), std::abs(p[1]), std::abs(q[0]), std::abs(q[1])});
  double const margin = 1e-9 * cell + 16 * DBL_EPSILON * scale;
  auto const count = static_cast<std::size_t>(pieces);
  for (std::size_t k = 0; k < count; ++k) {
    double const t0 = static_cast<double>(k) / pieces;
    double const t1 = k + 1 == count ? 1.0 : static_cast<double>(k + 1) / pieces;
    double const a[2] = {p[0] + t0 * dx, p[1] + t0 * dy};
    double const b[2] = {k + 1 == count ? q[0] : p[0] + t1 * dx,
                         k + 1 == count ? q[1] : p[1] + t1 * dy};
    box piece = edge_box(a, b);
    for (int axis = 0; axis < 2; ++axis) {
      piece.lo[axis] -= margin;
      piece.hi[axis] += margin;
    }
    f(piece);
  }
}

// Every (cell, edge) entry, counted first so that storage is had once.
int bucket_edges(chain_edges const& ce, edge_grid const& grid, dense1D<cell_entry, 8>& entries) {
  std::size_t total = 0;
  for (unsigned int e = 0; e + 1 < ce.nodes.size(); ++e) {
    if (!ce.is_edge(e)) continue;
    for_pieces(ce.start(e), ce.end(e), grid.cell,
               [&](box const& b) { grid.for_cells(b, [&](std::uint64_t) { ++total; }); });
  }
  if (!entries.resize(total)) return status::out_of_memory;
  std::size_t k = 0;
  for (unsigned int e = 0; e + 1 < ce.nodes.size(); ++e) {
    if (!ce.is_edge(e)) continue;
    for_pieces(ce.start(e), ce.end(e), grid.cell, [&](box const& b) {
      grid.for_cells(b, [&](std::uint64_t key) { entries[k++] = {key, e}; });
    });
  }
  std::sort(entries.begin(), entries.end(), [](cell_entry const& x, cell_entry const& y) {
    return x.cell != y.cell ? x.cell < y.cell : x.edge < y.edge;
  });
  cell_entry* last =
      std::unique(entries.begin(), entries.end(), [](cell_entry const& x, cell_entry const& y) {
        return x.cell == y.cell && x.edge == y.edge;
      });
  entries.resize(static_cast<std::size_t>(last - entries.begin()));
  return status::ok;
}

// Pairs of edges sharing a cell whose boxes overlap, each pair once.
int candidate_pairs(chain_edges const& ce, dense1D<cell_entry, 8> const& entries, bool same_chain,
                    dense1D<edge_pair, 8>& pairs) {
  std::size_t run = 0;
  while (run < entries.size()) {
    std::size_t end = run;
    while (end < entries.size() && entries[end].cell == entries[run].cell) ++end;
    for (std::size_t i = run; i < end; ++i) {
      unsigned int const a = entries[i].edge;
      box const ba = edge_box(ce.start(a), ce.end(a));
      unsigned int const chain_a = ce.chain_of(a);
      for (std::size_t j = i + 1; j < end; ++j) {
        unsigned int const b = entries[j].edge;
        if (!same_chain && ce.chain_of(b) == chain_a) continue;
        if (ce.share_node(a, b)) continue;
        if (!boxes_overlap(ba, edge_box(ce.start(b), ce.end(b)))) continue;
        if (!pairs.push_back({a, b})) return status::out_of_memory;
      }
    }
    run = end;
  }
  std::sort(pairs.begin(), pairs.end(), [](edge_pair const& x, edge_pair const& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  });
  edge_pair* last =
      std::unique(pairs.begin(), pairs.end(),
                  [](edge_pair const& x, edge_pair const& y) { return x.a == y.a && x.b == y.b; });
  pairs.resize(static_cast<std::size_t>(last - pairs.begin()));
  return status::ok;
}

}  // namespace

bool segments_meet(double const* p, double const* q, double const* r, double const* s,
                   double at[2]) {
  double const o1 = orient(p, q, r), o2 = orient(p, q, s);
  double const o3 = orient(r, s, p), o4 = orient(r, s, q);
  if (opposite(o1, o2) && opposite(o3, o4)) {
    double const t = o3 / (o3 - o4);
    at[0] = p[0] + t * (q[0] - p[0]);
    at[1] = p[1] + t * (q[1] - p[1]);
    return true;
  }
  // Touching and collinear cases: an end of one segment on the other.
  double const* touching = nullptr;
  if (o1 == 0 && within(p, q, r)) touching = r;
  else if (o2 == 0 && within(p, q, s)) touching = s;
  else if (o3 == 0 && within(r, s, p)) touching = p;
  else if (o4 == 0 && within(r, s, q)) touching = q;
  if (touching == nullptr) return false;
  at[0] = touching[0];
  at[1] = touching[1];
  return true;
}

int find_crossings(dense2D<double> const& pos, index_vector const& offsets,
                   index_vector const& nodes, bool same_chain, dense1D<crossing, 8>& out) {
  out.clear();
  if (nodes.size() < 2 || offsets.size() < 2) return status::ok;
  chain_edges const ce{pos, offsets, nodes};
  edge_grid const grid = make_grid(ce);
  dense1D<cell_entry, 8> entries;
  dense1D<edge_pair, 8> pairs;
  int st = bucket_edges(ce, grid, entries);
  if (st == status::ok) st = candidate_pairs(ce, entries, same_chain, pairs);
  if (st != status::ok) return st;
  for (edge_pair const& pr : pairs) {
    double at[2];
    if (!segments_meet(ce.start(pr.a), ce.end(pr.a), ce.start(pr.b), ce.end(pr.b), at)) continue;
    unsigned int const ca = ce.chain_of(pr.a), cb = ce.chain_of(pr.b);
    crossing const c{ca, pr.a - offsets[ca], cb, pr.b - offsets[cb], at[0], at[1]};
    if (!out.push_back(c)) {
      out.clear();
      return status::out_of_memory;
    }
  }
  return status::ok;
}

}  // namespace tavix::filum::detail
