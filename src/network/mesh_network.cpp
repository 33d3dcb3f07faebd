// mesh_network: a network of curves meshed as one. It reads as its steps:
// check the arguments, group the curve ends into vertices, ask each curve
// what size it wants at its ends, fix each vertex's size to the smallest,
// mesh every curve with its vertices' sizes (on worker threads, each curve
// into its own slot), settle vertices whose curves ended smaller, join the
// slots in curve order, look for crossings in 2D, and only then write the
// caller's outputs.
#include <filum_curves.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "curves/detail/pipeline.h"
#include "network/detail/crossings.h"
#include "network/detail/network_vertices.h"
#include "network/detail/parallel_tasks.h"

namespace tavix::filum {
namespace {

using index_vector = dense1D<unsigned int, 8>;

// The default vertex tolerance, relative to the network's extent: well
// above the rounding of coordinates written and read back as text, well
// below any gap a drawing means.
constexpr double kRelativeTolerance = 1e-9;
// Ends this many tolerances apart are taken for curves meant to meet.
constexpr double kNearMissFactor = 1000;
// Rounds of meshing again the curves at vertices whose size fell because a
// curve's verified mesh ended smaller than asked (a tolerance refined it
// there, or the gradation from its other end reached it). Each round only
// lowers vertex sizes, and a curve meshed with its ends already at its own
// verified size keeps them, so one round settles nearly every network.
constexpr int kVertexSizeRounds = 4;

int const kNetworkStatus = -6;

// Where a curve's ends are in its indices: the first and the last point,
// or for an open spline with tangent ends the second and the last but one.
struct end_positions {
  std::size_t first, last;
};

bool tangent_ends(curve const& c) {
  return !c.closed && c.kind != curve_kind::polyline && c.ends == spline_ends::tangent;
}

end_positions ends_of(curve const& c) {
  std::size_t const n = c.indices.size();
  if (c.closed) return {0, 0};
  if (tangent_ends(c)) return {1, n - 2};
  return {0, n - 1};
}

bool point_is(int dim, double const* p, double const* q) {
  for (int i = 0; i < dim; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

// The curve's points are columns of pos with finite coordinates, and there
// are enough of them to read its ends; mesh_curve judges the rest.
bool readable_curve(dense2D<double> const& pos, curve const& c) {
  std::size_t const n = c.indices.size();
  if (n < (tangent_ends(c) ? 4u : 2u)) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (c.indices[k] >= pos.cols()) return false;
    for (std::size_t i = 0; i < pos.rows(); ++i)
      if (!std::isfinite(pos(i, c.indices[k]))) return false;
  }
  return true;
}

// The largest side of the bounding box of every curve point.
double network_extent(dense2D<double> const& pos, curve const* curves, std::size_t count) {
  std::size_t const dim = pos.rows();
  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (std::size_t c = 0; c < count; ++c)
    for (unsigned int col : curves[c].indices)
      for (std::size_t i = 0; i < dim; ++i) {
        lo[i] = std::min(lo[i], pos(i, col));
        hi[i] = std::max(hi[i], pos(i, col));
      }
  double extent = 0;
  for (std::size_t i = 0; i < dim; ++i) extent = std::max(extent, hi[i] - lo[i]);
  return extent;
}

bool check_network_options(network_options const& o, curve const* curves, std::size_t count) {
  if (std::isnan(o.tolerance) || std::isinf(o.tolerance)) return false;
  if (std::isnan(o.near_distance) || std::isinf(o.near_distance)) return false;
  if (o.vertex_ids.empty()) return true;
  if (o.vertex_ids.size() != 2 * count) return false;
  for (std::size_t c = 0; c < count; ++c)
    if (curves[c].closed && o.vertex_ids[2 * c] != o.vertex_ids[2 * c + 1]) return false;
  return true;
}

// The vertices: their first end, the vertex of each end, and the points.
struct network_vertices {
  index_vector of_end;
  index_vector first_end;
  dense2D<double> ends;  // dim x 2 count: the point of each end
  dense1D<double, 8> sizes;
};

int gather_ends(dense2D<double> const& pos, curve const* curves, std::size_t count,
                dense2D<double>& ends) {
  std::size_t const dim = pos.rows();
  if (!ends.resize(dim, 2 * count)) return -199;
  for (std::size_t c = 0; c < count; ++c) {
    end_positions const e = ends_of(curves[c]);
    for (std::size_t i = 0; i < dim; ++i) {
      ends(i, 2 * c) = pos(i, curves[c].indices[e.first]);
      ends(i, 2 * c + 1) = pos(i, curves[c].indices[e.last]);
    }
  }
  return 0;
}

int find_network_vertices(dense2D<double> const& pos, curve const* curves, std::size_t count,
                          network_options const& o, network_vertices& v, network_problem& problem) {
  if (gather_ends(pos, curves, count, v.ends) != 0) return -199;
  if (!o.vertex_ids.empty())
    return detail::number_given_vertices(o.vertex_ids, v.of_end, v.first_end);
  double tolerance = o.tolerance;
  if (tolerance < 0) tolerance = kRelativeTolerance * network_extent(pos, curves, count);
  double near = o.near_distance < 0 ? kNearMissFactor * tolerance : o.near_distance;
  near = std::max(near, tolerance);
  dense1D<detail::near_miss, 8> misses;
  if (detail::find_vertices(v.ends, tolerance, near, v.of_end, v.first_end, misses) != 0)
    return -199;
  if (!misses.empty()) {
    problem.end_a = misses[0].end_a;
    problem.end_b = misses[0].end_b;
    problem.distance = misses[0].distance;
    problem.curve = misses[0].end_a / 2;
    return network_near_miss_status;
  }
  return 0;
}

// Every member but the size function: the network puts its own in front
// of the caller's, and copying a std::function could allocate.
void copy_options(curve_options const& from, curve_options& to) {
  to.size = from.size;
  to.sizes = from.sizes;
  to.metrics = from.metrics;
  to.min_size = from.min_size;
  to.max_size = from.max_size;
  to.relative_sag = from.relative_sag;
  to.chordal_error = from.chordal_error;
  to.angular_error = from.angular_error;
  to.gradation = from.gradation;
  to.feature_angle = from.feature_angle;
  to.keep = from.keep;
  to.nefs_min = from.nefs_min;
  to.nefs_max = from.nefs_max;
  to.even = from.even;
  to.law = from.law;
}

// The caller's size field with the vertex sizes at the vertex points: the
// samples at a curve's ends are its end points exactly, so they, and only
// points equal to them, take the vertex's size.
struct vertex_size_field {
  size_function const* caller = nullptr;
  int dim = 2;
  double const* point[2] = {nullptr, nullptr};
  double size[2] = {DBL_MAX, DBL_MAX};

  int operator()(dense2D<double> const& points, dense1D<double, 8>& sizes) const {
    if (*caller) {
      int const status = (*caller)(points, sizes);
      if (status != 0 || sizes.size() != points.cols()) return status != 0 ? status : 1;
    } else {
      for (double& h : sizes) h = DBL_MAX;
    }
    for (std::size_t j = 0; j < points.cols(); ++j)
      for (int e = 0; e < 2; ++e)
        if (point_is(dim, points.col(j), point[e])) sizes[j] = std::fmin(sizes[j], size[e]);
    return 0;
  }
};

// One curve's work: its points copied out of the caller's pos (its ends
// moved onto its vertices' points) and its mesh.
struct curve_slot {
  dense2D<double> pos;
  curve local;
  std::size_t points = 0;
  double own[2] = {DBL_MAX, DBL_MAX};
  curve_mesh mesh;
  bool pending = true;
};

struct network_work {
  dense2D<double> const* pos;
  curve const* curves;
  curve_options const* options;
  std::size_t option_count;
  network_vertices* vertices;
  curve_slot* slots;
  int failed_status = 0;

  curve_options const& options_of(std::size_t c) const {
    return options[option_count == 1 ? 0 : c];
  }
  double const* vertex_point(std::size_t end) const {
    return vertices->ends.col(vertices->first_end[vertices->of_end[end]]);
  }
  double vertex_size(std::size_t end) const { return vertices->sizes[vertices->of_end[end]]; }

  // The slot's own copy of the curve, ends on the vertex points.
  int prepare(std::size_t c) {
    curve_slot& s = slots[c];
    curve const& from = curves[c];
    std::size_t const n = from.indices.size(), dim = pos->rows();
    if (!s.pos.resize(dim, n) || !s.local.indices.resize(n)) return -199;
    for (std::size_t k = 0; k < n; ++k) {
      s.local.indices[k] = static_cast<unsigned int>(k);
      std::memcpy(s.pos.col(k), pos->col(from.indices[k]), dim * sizeof(double));
    }
    s.local.kind = from.kind;
    s.local.closed = from.closed;
    s.local.ends = from.ends;
    s.points = n;
    end_positions const e = ends_of(from);
    bool const seam_repeated =
        from.closed && point_is(static_cast<int>(dim), s.pos.col(0), s.pos.col(n - 1));
    std::memcpy(s.pos.col(e.first), vertex_point(2 * c), dim * sizeof(double));
    std::memcpy(s.pos.col(e.last), vertex_point(2 * c + 1), dim * sizeof(double));
    if (seam_repeated) std::memcpy(s.pos.col(n - 1), s.pos.col(0), dim * sizeof(double));
    return 0;
  }

  // What the curve asks for at its ends: its size field, limited, graded.
  int ask_end_sizes(std::size_t c) {
    curve_slot& s = slots[c];
    std::unique_ptr<detail::curve_source> source;
    int status = detail::make_curve_source(s.pos, s.local, source);
    if (status != 0) return status;
    curve_options const& o = options_of(c);
    status = detail::check_options(o, *source, s.local.indices.size());
    if (status != 0) return status;
    detail::sampled_curve samples;
    if (!source->sample(samples, !o.metrics.empty())) return -199;
    dense1D<double, 8> sizes;
    status = detail::size_samples(*source, samples, o, sizes);
    if (status != 0) return status;
    if (!detail::limit_sizes(samples, o, source->closed(), sizes)) return -199;
    s.own[0] = sizes[0];
    s.own[1] = sizes[sizes.size() - 1];
    return 0;
  }

  int mesh(std::size_t c) {
    curve_slot& s = slots[c];
    if (!s.pending) return 0;
    (void)s.pos.resize(s.pos.rows(), s.points);  // drops the nodes of an earlier round
    s.mesh = curve_mesh();
    curve_options const& caller = options_of(c);
    vertex_size_field field;
    field.caller = &caller.size_at;
    field.dim = static_cast<int>(s.pos.rows());
    end_positions const e = ends_of(s.local);
    field.point[0] = s.pos.col(e.first);
    field.point[1] = s.pos.col(e.last);
    field.size[0] = vertex_size(2 * c);
    field.size[1] = vertex_size(2 * c + 1);
    curve_options o;
    copy_options(caller, o);
    if (caller.law.kind == law_kind::sizes) {
      o.size_at = [&field](dense2D<double> const& p, dense1D<double, 8>& h) { return field(p, h); };
    } else if (caller.size_at) {
      // A law places every node itself and takes no size field: the
      // caller's is passed on for mesh_curve to refuse. Its neighbours
      // take the end sizes its nodes give.
      o.size_at = [&caller](dense2D<double> const& p, dense1D<double, 8>& h) {
        return caller.size_at(p, h);
      };
    }
    return mesh_curve(s.pos, s.local, o, s.mesh);
  }
};

// Runs `step` on every curve; on a failure, the lowest failing curve and
// its status.
template <class Step>
int on_every_curve(unsigned threads, std::size_t count, Step&& step, network_problem& problem) {
  dense1D<int, 8> statuses(count, 0);
  if (statuses.size() != count) return -199;
  auto task = [&](std::size_t c) { return statuses[c] = step(c); };
  int const status = detail::run_tasks(threads, count, task);
  if (status == 0) return 0;
  for (std::size_t c = 0; c < count; ++c)
    if (statuses[c] != 0) {
      problem.curve = static_cast<unsigned int>(c);
      return statuses[c];
    }
  return status;
}

// Lowers each vertex to the end sizes its curves' meshes reached and marks
// the curves of the vertices that fell (`fell`, one flag per vertex, all
// clear on entry); false when none fell.
bool settle_vertex_sizes(network_work& w, std::size_t count, dense1D<unsigned char, 8>& fell) {
  network_vertices& v = *w.vertices;
  bool any = false;
  for (std::size_t c = 0; c < count; ++c) {
    curve_mesh const& m = w.slots[c].mesh;
    double const reached[2] = {m.sizes[0], m.sizes[m.sizes.size() - 1]};
    for (int e = 0; e < 2; ++e) {
      unsigned int const vertex = v.of_end[2 * c + e];
      if (reached[e] < v.sizes[vertex]) {
        v.sizes[vertex] = reached[e];
        fell[vertex] = 1;
        any = true;
      }
    }
  }
  for (std::size_t c = 0; c < count; ++c)
    w.slots[c].pending = fell[v.of_end[2 * c]] != 0 || fell[v.of_end[2 * c + 1]] != 0;
  for (unsigned char& f : fell) f = 0;
  return any;
}

// The joined network in the caller's numbering; the new nodes' points in
// `fresh` (columns p, p + 1, ... of the caller's pos to be).
int join(network_work const& w, std::size_t count, std::size_t p, dense2D<double>& fresh,
         network_mesh& out) {
  std::size_t const dim = w.pos->rows();
  std::size_t entries = 0, new_nodes = 0;
  for (std::size_t c = 0; c < count; ++c) {
    curve_slot const& s = w.slots[c];
    entries += s.mesh.nodes.size();
    new_nodes += s.pos.cols() - s.points;
  }
  constexpr std::size_t kMostIds = std::numeric_limits<unsigned int>::max();
  if (entries > kMostIds || new_nodes > kMostIds - p) return -199;
  std::size_t const edges = entries - count;
  network_vertices const& v = *w.vertices;
  std::size_t const vertex_count = v.first_end.size();
  if (!fresh.resize(dim, new_nodes) || !out.vertices.resize(vertex_count) ||
      !out.vertex_sizes.resize(vertex_count) || !out.curve_vertices.resize(2 * count) ||
      !out.offsets.reserve(count + 1) || !out.nodes.reserve(entries) ||
      !out.params.reserve(entries) || !out.sizes.reserve(entries) || !out.edges.resize(2, edges) ||
      !out.closed.reserve(count) || !out.reports.reserve(count))
    return -199;
  for (std::size_t vertex = 0; vertex < vertex_count; ++vertex) {
    unsigned int const end = v.first_end[vertex];
    curve const& c = w.curves[end / 2];
    end_positions const e = ends_of(c);
    out.vertices[vertex] = c.indices[end % 2 == 0 ? e.first : e.last];
    out.vertex_sizes[vertex] = v.sizes[vertex];
  }
  std::size_t next = 0, edge = 0;
  for (std::size_t c = 0; c < count; ++c) {
    curve_slot const& s = w.slots[c];
    out.curve_vertices[2 * c] = v.of_end[2 * c];
    out.curve_vertices[2 * c + 1] = v.of_end[2 * c + 1];
    (void)out.offsets.push_back(static_cast<unsigned int>(out.nodes.size()));
    std::size_t const m = s.mesh.nodes.size();
    for (std::size_t j = 0; j < m; ++j) {
      unsigned int const local = s.mesh.nodes[j];
      unsigned int global;
      if (j == 0 || j + 1 == m) {
        global = out.vertices[v.of_end[2 * c + (j == 0 ? 0 : 1)]];
      } else if (local < s.points) {
        global = w.curves[c].indices[local];
      } else {
        std::memcpy(fresh.col(next), s.pos.col(local), dim * sizeof(double));
        global = static_cast<unsigned int>(p + next++);
      }
      if (j > 0) {
        out.edges(0, edge) = out.nodes.back();
        out.edges(1, edge++) = global;
      }
      (void)out.nodes.push_back(global);
      (void)out.params.push_back(s.mesh.params[j]);
      (void)out.sizes.push_back(s.mesh.sizes[j]);
    }
    (void)out.closed.push_back(s.mesh.closed ? 1 : 0);
    (void)out.reports.push_back(s.mesh.report);
  }
  (void)out.offsets.push_back(static_cast<unsigned int>(out.nodes.size()));
  return 0;
}

void summarise(network_mesh& out) {
  network_report& r = out.report;
  r.vertices = static_cast<unsigned int>(out.vertices.size());
  r.elements = static_cast<unsigned int>(out.edges.cols());
  r.min_size_ratio = out.reports.empty() ? 0 : DBL_MAX;
  for (curve_report const& c : out.reports) {
    r.max_deviation = std::max(r.max_deviation, c.max_deviation);
    r.min_size_ratio = std::min(r.min_size_ratio, c.min_size_ratio);
    r.max_size_ratio = std::max(r.max_size_ratio, c.max_size_ratio);
    r.neighbour_ratio = std::max(r.neighbour_ratio, c.neighbour_ratio);
  }
}

// The crossing search over vertical strips, one task per strip: an edge
// belongs to every strip its x-range meets (closed at both sides), so two
// edges with a common point meet in the strip of that point, and each strip
// is searched on its own. Strips follow the quantiles of the edges' lower x,
// so each holds about as many edges. Below this many edges one search on
// the calling thread is quicker than cutting the network up.
constexpr std::size_t kLeastEdgesForStrips = 1u << 16;
constexpr std::size_t kStripsPerThread = 4;
constexpr std::size_t kMostStrips = 256;
// Sample of the edges from which the strip boundaries are taken.
constexpr std::size_t kQuantileSample = 1u << 16;

struct strip_search {
  // Runs of consecutive edges of one curve inside the strip: chain k is
  // curve chain_curve[k] from its edge chain_edge[k] on.
  index_vector offsets, nodes, chain_curve, chain_edge;
  dense1D<detail::crossing, 8> found;
};

struct crossing_order {
  bool operator()(network_crossing const& a, network_crossing const& b) const {
    if (a.curve_a != b.curve_a) return a.curve_a < b.curve_a;
    if (a.edge_a != b.edge_a) return a.edge_a < b.edge_a;
    if (a.curve_b != b.curve_b) return a.curve_b < b.curve_b;
    return a.edge_b < b.edge_b;
  }
};

// Fills the strip's chains: the edges of every curve whose x-range meets
// [lo, hi], in curve order; `range` holds each curve's least and largest x,
// which spares the strip the edges of curves that lie elsewhere.
int strip_chains(dense2D<double> const& points, index_vector const& offsets,
                 index_vector const& nodes, dense2D<double> const& range, double lo, double hi,
                 strip_search& s) {
  std::size_t const count = offsets.size() - 1;
  for (std::size_t c = 0; c < count; ++c) {
    if (range(1, c) < lo || range(0, c) > hi) continue;
    bool open = false;
    for (unsigned int j = offsets[c]; j + 1 < offsets[c + 1]; ++j) {
      double const xa = points(0, nodes[j]), xb = points(0, nodes[j + 1]);
      bool const inside = std::max(xa, xb) >= lo && std::min(xa, xb) <= hi;
      if (inside && !open) {
        if (!s.offsets.push_back(static_cast<unsigned int>(s.nodes.size())) ||
            !s.chain_curve.push_back(static_cast<unsigned int>(c)) ||
            !s.chain_edge.push_back(j - offsets[c]) || !s.nodes.push_back(nodes[j]))
          return -199;
      }
      if (inside && !s.nodes.push_back(nodes[j + 1])) return -199;
      open = inside;
    }
  }
  return s.offsets.push_back(static_cast<unsigned int>(s.nodes.size())) ? 0 : -199;
}

// Strip boundaries: `strips` + 1 values from the least to the largest x.
int strip_bounds(dense2D<double> const& points, index_vector const& nodes, std::size_t strips,
                 dense1D<double, 8>& bounds) {
  std::size_t const n = nodes.size();
  std::size_t const step = std::max<std::size_t>(1, n / kQuantileSample);
  dense1D<double, 8> sample;
  if (!sample.reserve(n / step + 1)) return -199;
  double lo = DBL_MAX, hi = -DBL_MAX;
  for (std::size_t j = 0; j < n; ++j) {
    double const x = points(0, nodes[j]);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    if (j % step == 0) (void)sample.push_back(x);
  }
  std::sort(sample.begin(), sample.end());
  if (!bounds.resize(strips + 1)) return -199;
  for (std::size_t k = 0; k <= strips; ++k) bounds[k] = sample[(sample.size() - 1) * k / strips];
  bounds[0] = lo;
  bounds[strips] = hi;
  return 0;
}

int search_in_strips(dense2D<double> const& points, index_vector const& offsets,
                     index_vector const& nodes, unsigned threads,
                     dense1D<network_crossing, 8>& out) {
  std::size_t const strips = std::min<std::size_t>(kMostStrips, kStripsPerThread * threads);
  dense1D<double, 8> bounds;
  if (strip_bounds(points, nodes, strips, bounds) != 0) return -199;
  std::size_t const count = offsets.size() - 1;
  dense2D<double> range(2, count);
  std::unique_ptr<strip_search[]> search(new (std::nothrow) strip_search[strips]);
  if (!search || range.cols() != count) return -199;
  for (std::size_t c = 0; c < count; ++c) {
    range(0, c) = DBL_MAX;
    range(1, c) = -DBL_MAX;
    for (unsigned int j = offsets[c]; j < offsets[c + 1]; ++j) {
      range(0, c) = std::min(range(0, c), points(0, nodes[j]));
      range(1, c) = std::max(range(1, c), points(0, nodes[j]));
    }
  }
  auto task = [&](std::size_t k) {
    strip_search& s = search[k];
    if (strip_chains(points, offsets, nodes, range, bounds[k], bounds[k + 1], s) != 0) return -199;
    return detail::find_crossings(points, s.offsets, s.nodes, false, s.found);
  };
  if (detail::run_tasks(threads, strips, task) != 0) return -199;
  std::size_t total = 0;
  for (std::size_t k = 0; k < strips; ++k) total += search[k].found.size();
  if (!out.reserve(total)) return -199;
  for (std::size_t k = 0; k < strips; ++k) {
    strip_search const& s = search[k];
    for (detail::crossing const& x : s.found) {
      network_crossing y;
      y.curve_a = s.chain_curve[x.chain_a];
      y.curve_b = s.chain_curve[x.chain_b];
      if (y.curve_a == y.curve_b) continue;  // one curve's own edges: not a network crossing
      y.edge_a = s.chain_edge[x.chain_a] + x.edge_a;
      y.edge_b = s.chain_edge[x.chain_b] + x.edge_b;
      y.x = x.x;
      y.y = x.y;
      (void)out.push_back(y);
    }
  }
  // A pair whose common points span two strips is found in both.
  crossing_order less;
  std::sort(out.begin(), out.end(), less);
  std::size_t kept = 0;
  for (std::size_t j = 0; j < out.size(); ++j)
    if (kept == 0 || less(out[kept - 1], out[j])) out[kept++] = out[j];
  (void)out.resize(kept);
  return 0;
}

int search_at_once(dense2D<double> const& points, index_vector const& offsets,
                   index_vector const& nodes, dense1D<network_crossing, 8>& out) {
  dense1D<detail::crossing, 8> found;
  if (detail::find_crossings(points, offsets, nodes, false, found) != 0) return -199;
  if (!out.reserve(found.size())) return -199;
  for (detail::crossing const& x : found) {
    network_crossing y;
    y.curve_a = x.chain_a;
    y.edge_a = x.edge_a;
    y.curve_b = x.chain_b;
    y.edge_b = x.edge_b;
    y.x = x.x;
    y.y = x.y;
    (void)out.push_back(y);
  }
  return 0;
}

// Crossings between different curves in 2D, on the joined network: a
// curve's end nodes are its vertices', so curves meeting there are joined,
// not crossed.
int find_network_crossings(dense2D<double> const& pos, dense2D<double> const& fresh,
                           unsigned threads, network_mesh& out) {
  std::size_t const p = pos.cols();
  std::size_t const entries = out.nodes.size();
  // Numbered in order of first use, so the table holds only the network's nodes.
  dense2D<double> points(2, 0);
  index_vector nodes(entries), number(p + fresh.cols(), std::numeric_limits<unsigned int>::max());
  if (nodes.size() != entries || number.size() != p + fresh.cols() || !points.reserve(2, entries))
    return -199;
  std::size_t used = 0;
  for (std::size_t j = 0; j < entries; ++j) {
    unsigned int const g = out.nodes[j];
    if (number[g] == std::numeric_limits<unsigned int>::max()) {
      number[g] = static_cast<unsigned int>(used);
      (void)points.resize(2, used + 1);
      double const* from = g < p ? pos.col(g) : fresh.col(g - p);
      points(0, used) = from[0];
      points(1, used) = from[1];
      ++used;
    }
    nodes[j] = number[g];
  }
  bool const strips = threads > 1 && out.edges.cols() >= kLeastEdgesForStrips;
  int const status =
      strips ? search_in_strips(points, out.offsets, nodes, threads, out.report.crossings)
             : search_at_once(points, out.offsets, nodes, out.report.crossings);
  if (status != 0) return status;
  out.report.crossings_measured = true;
  return 0;
}

int commit(dense2D<double>& pos, dense2D<double> const& fresh) {
  std::size_t const rows = pos.rows(), p = pos.cols(), k = fresh.cols();
  if (k == 0) return 0;
  if (!pos.reserve(rows, p + k)) return -199;
  (void)pos.resize(rows, p + k);
  for (std::size_t j = 0; j < k; ++j)
    std::memcpy(pos.col(p + j), fresh.col(j), rows * sizeof(double));
  return 0;
}

int mesh_checked(dense2D<double>& pos, curve const* curves, std::size_t count,
                 curve_options const* options, std::size_t option_count,
                 network_options const& network, network_mesh& result, network_problem& problem) {
  if (pos.rows() != 2 && pos.rows() != 3) return -1;
  if (curves == nullptr) return -2;
  if (count == 0) return -3;
  if (options == nullptr || (option_count != 1 && option_count != count)) return -4;
  if (count > std::numeric_limits<unsigned int>::max() / 2) return -199;
  for (std::size_t c = 0; c < count; ++c)
    if (!readable_curve(pos, curves[c])) {
      problem.curve = static_cast<unsigned int>(c);
      return -2;
    }
  if (!check_network_options(network, curves, count)) return kNetworkStatus;

  network_vertices vertices;
  int status = find_network_vertices(pos, curves, count, network, vertices, problem);
  if (status != 0) return status;
  std::unique_ptr<curve_slot[]> slots(new (std::nothrow) curve_slot[count]);
  if (!slots) return -199;
  network_work w{&pos, curves, options, option_count, &vertices, slots.get()};
  unsigned const threads = network.threads;

  // What each curve asks for at its ends fixes its vertices' sizes.
  status = on_every_curve(
      threads, count,
      [&](std::size_t c) {
        int const st = w.prepare(c);
        return st != 0 ? st : w.ask_end_sizes(c);
      },
      problem);
  if (status != 0) return status;
  if (!vertices.sizes.resize(vertices.first_end.size(), DBL_MAX)) return -199;
  for (std::size_t end = 0; end < 2 * count; ++end) {
    double& h = vertices.sizes[vertices.of_end[end]];
    h = std::fmin(h, slots[end / 2].own[end % 2]);
  }

  dense1D<unsigned char, 8> fell(vertices.first_end.size(), 0);
  if (fell.size() != vertices.first_end.size()) return -199;
  for (int round = 0; round <= kVertexSizeRounds; ++round) {
    status = on_every_curve(
        threads, count, [&](std::size_t c) { return w.mesh(c); }, problem);
    if (status != 0) return status;
    if (round == kVertexSizeRounds || !settle_vertex_sizes(w, count, fell)) break;
  }

  network_mesh joined;
  dense2D<double> fresh;
  status = join(w, count, pos.cols(), fresh, joined);
  if (status != 0) return status;
  summarise(joined);
  if (pos.rows() == 2 && find_network_crossings(pos, fresh, threads, joined) != 0) return -199;
  if (commit(pos, fresh) != 0) return -199;
  result = std::move(joined);
  return 0;
}

}  // namespace

int mesh_network(dense2D<double>& pos, curve const* curves, std::size_t count,
                 curve_options const* options, std::size_t option_count,
                 network_options const& network, network_mesh& result, network_problem* problem) {
  network_problem found;
  int const status =
      mesh_checked(pos, curves, count, options, option_count, network, result, found);
  if (status != 0 && problem != nullptr) {
    found.status = status;
    *problem = found;
  }
  return status;
}

}  // namespace tavix::filum
