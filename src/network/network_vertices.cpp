// Vertex detection of a network: grid buckets, union-find over the pairs of
// ends within the tolerance, and the closest near miss per pair of vertices.
#include "network/detail/network_vertices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame/detail/geometry.h"
#include "frame/status.h"

namespace tavix::filum::detail {
namespace {

using index_vector = dense1D<unsigned int, 8>;

// Cells per axis are kept below 2^40, so that a cell coordinate is exact in
// a 64-bit integer however small the near-miss distance is against the
// network's extent; a wider cell only costs comparisons, never a pair.
constexpr double kFinestCellFraction = 0x1p-40;

struct bucketed_end {
  std::int64_t cell[3];
  unsigned int end;
};

bool cell_less(std::int64_t const* a, std::int64_t const* b) {
  for (int k = 0; k < 3; ++k)
    if (a[k] != b[k]) return a[k] < b[k];
  return false;
}

double end_distance(dense2D<double> const& ends, unsigned int a, unsigned int b) {
  if (ends.rows() == 2) return distance<2>(ends.col(a), ends.col(b));
  return distance<3>(ends.col(a), ends.col(b));
}

// The grid: origin at the lower corner of the ends' bounding box.
struct end_grid {
  double lower[3] = {0, 0, 0};
  double cell = 1;
};

end_grid make_grid(dense2D<double> const& ends, double radius) {
  end_grid g;
  std::size_t const dim = ends.rows();
  double extent = 0;
  for (std::size_t r = 0; r < dim; ++r) {
    double lo = ends(r, 0), hi = ends(r, 0);
    for (std::size_t j = 1; j < ends.cols(); ++j) {
      lo = std::min(lo, ends(r, j));
      hi = std::max(hi, ends(r, j));
    }
    g.lower[r] = lo;
    extent = std::max(extent, hi - lo);
  }
  g.cell = std::max(radius, extent * kFinestCellFraction);
  if (!(g.cell > 0)) g.cell = 1;  // every end at one point, tolerance 0
  return g;
}

// Union-find with path halving; the root of a set is its smallest end, so
// the partition does not depend on the order in which pairs are found.
unsigned int find_root(index_vector& parent, unsigned int i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

void unite(index_vector& parent, unsigned int a, unsigned int b) {
  a = find_root(parent, a);
  b = find_root(parent, b);
  if (a < b) parent[b] = a;
  if (b < a) parent[a] = b;
}

// Compares every end with the ends of its own and neighbouring cells (each
// pair once): pairs within the tolerance are united, pairs within the
// near-miss distance collected.
int compare_neighbours(dense2D<double> const& ends, dense1D<bucketed_end, 8> const& sorted,
                       double tolerance, double near_distance, index_vector& parent,
                       dense1D<near_miss, 8>& near) {
  std::size_t const dim = ends.rows();
  bucketed_end const* first = sorted.begin();
  bucketed_end const* last = sorted.end();
  auto by_cell = [](bucketed_end const& a, bucketed_end const& b) {
    return cell_less(a.cell, b.cell);
  };
  int const dy_range = dim == 3 ? 1 : 0;
  for (bucketed_end const& e : sorted) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -dy_range; dy <= dy_range; ++dy) {
        // The last axis is the sort's innermost key: its three neighbouring
        // cells are one run of the sorted ends.
        int const last_axis = static_cast<int>(dim) - 1;
        bucketed_end lo = e, hi = e;
        lo.cell[0] += dx;
        hi.cell[0] += dx;
        if (dim == 3) {
          lo.cell[1] += dy;
          hi.cell[1] += dy;
        }
        lo.cell[last_axis] -= 1;
        hi.cell[last_axis] += 1;
        bucketed_end const* from = std::lower_bound(first, last, lo, by_cell);
        bucketed_end const* to = std::upper_bound(from, last, hi, by_cell);
        for (bucketed_end const* o = from; o != to; ++o) {
          if (o->end <= e.end) continue;
          double const d = end_distance(ends, e.end, o->end);
          if (d <= tolerance) {
            unite(parent, e.end, o->end);
          } else if (d <= near_distance) {
            if (!near.push_back({e.end, o->end, d})) return status::out_of_memory;
          }
        }
      }
    }
  }
  return status::ok;
}

// Vertex ids in the order of each set's first end.
int number_sets(index_vector& parent, index_vector& vertex_of_end, index_vector& first_end) {
  std::size_t const n = parent.size();
  index_vector label(n, 0xffffffffu);
  if (label.size() != n || !vertex_of_end.resize(n)) return status::out_of_memory;
  first_end.clear();
  for (unsigned int i = 0; i < n; ++i) {
    unsigned int const root = find_root(parent, i);
    if (label[root] == 0xffffffffu) {
      label[root] = static_cast<unsigned int>(first_end.size());
      if (!first_end.push_back(i)) return status::out_of_memory;
    }
    vertex_of_end[i] = label[root];
  }
  return status::ok;
}

// Keeps, per pair of distinct vertices, the closest pair of ends.
void closest_per_vertex_pair(index_vector const& vertex_of_end, dense1D<near_miss, 8>& near) {
  auto vertices = [&](near_miss const& m) {
    unsigned int const a = vertex_of_end[m.end_a], b = vertex_of_end[m.end_b];
    return std::make_pair(std::min(a, b), std::max(a, b));
  };
  near_miss* last = std::remove_if(near.begin(), near.end(), [&](near_miss const& m) {
    return vertex_of_end[m.end_a] == vertex_of_end[m.end_b];
  });
  std::sort(near.begin(), last, [&](near_miss const& x, near_miss const& y) {
    auto const vx = vertices(x), vy = vertices(y);
    if (vx != vy) return vx < vy;
    if (x.distance != y.distance) return x.distance < y.distance;
    return std::make_pair(x.end_a, x.end_b) < std::make_pair(y.end_a, y.end_b);
  });
  last = std::unique(near.begin(), last, [&](near_miss const& x, near_miss const& y) {
    return vertices(x) == vertices(y);
  });
  near.resize(static_cast<std::size_t>(last - near.begin()));
}

void clear_all(index_vector& vertex_of_end, index_vector& first_end, dense1D<near_miss, 8>& near) {
  vertex_of_end.clear();
  first_end.clear();
  near.clear();
}

}  // namespace

int find_vertices(dense2D<double> const& ends, double tolerance, double near_distance,
                  index_vector& vertex_of_end, index_vector& first_end,
                  dense1D<near_miss, 8>& near) {
  clear_all(vertex_of_end, first_end, near);
  std::size_t const n = ends.cols();
  if (n == 0) return status::ok;
  near_distance = std::max(near_distance, tolerance);
  end_grid const grid = make_grid(ends, near_distance);

  dense1D<bucketed_end, 8> sorted(n);
  index_vector parent(n);
  if (sorted.size() != n || parent.size() != n) return status::out_of_memory;
  for (unsigned int j = 0; j < n; ++j) {
    bucketed_end& b = sorted[j];
    b.end = j;
    for (std::size_t r = 0; r < 3; ++r)
      b.cell[r] = r < ends.rows()
                      ? static_cast<std::int64_t>(std::floor((ends(r, j) - grid.lower[r]) / grid.cell))
                      : 0;
    parent[j] = j;
  }
  std::sort(sorted.begin(), sorted.end(), [](bucketed_end const& a, bucketed_end const& b) {
    return cell_less(a.cell, b.cell) || (!cell_less(b.cell, a.cell) && a.end < b.end);
  });

  int st = compare_neighbours(ends, sorted, tolerance, near_distance, parent, near);
  if (st == status::ok) st = number_sets(parent, vertex_of_end, first_end);
  if (st != status::ok) {
    clear_all(vertex_of_end, first_end, near);
    return st;
  }
  closest_per_vertex_pair(vertex_of_end, near);
  return status::ok;
}

int number_given_vertices(index_vector const& given_ids, index_vector& vertex_of_end,
                          index_vector& first_end) {
  std::size_t const n = given_ids.size();
  auto fail = [&] {
    vertex_of_end.clear();
    first_end.clear();
    return status::out_of_memory;
  };
  vertex_of_end.clear();
  first_end.clear();
  // Sort the ends by their given id to renumber without a table as large as
  // the largest id.
  index_vector order(n);
  if (order.size() != n || !vertex_of_end.resize(n)) return fail();
  for (unsigned int i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) {
    return given_ids[a] != given_ids[b] ? given_ids[a] < given_ids[b] : a < b;
  });
  // Each run of equal ids is one vertex; its first end is the run's first
  // entry. Runs are then numbered in the order of their first ends.
  index_vector run_first(n);
  if (run_first.size() != n) return fail();
  for (std::size_t k = 0; k < n; ++k) {
    bool const starts_run = k == 0 || given_ids[order[k]] != given_ids[order[k - 1]];
    run_first[order[k]] = starts_run ? order[k] : run_first[order[k - 1]];
  }
  index_vector label(n, 0xffffffffu);
  if (label.size() != n) return fail();
  for (unsigned int i = 0; i < n; ++i) {
    unsigned int const head = run_first[i];
    if (label[head] == 0xffffffffu) {
      label[head] = static_cast<unsigned int>(first_end.size());
      if (!first_end.push_back(head)) return fail();
    }
    vertex_of_end[i] = label[head];
  }
  return status::ok;
}

}  // namespace tavix::filum::detail
