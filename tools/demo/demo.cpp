// The filum demo: meshes a built-in set of curves with the library's real
// calls, prints one line per curve and writes each result to an output
// directory as a Gmsh MSH 4.1 file, a VTK XML file and an SVG picture.
//
//   filum_demo [OUTPUT_DIR]      (default: out)
#include <filum.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "line_mesh.h"
#include "spline_samples.h"
#include "text_format.h"
#include "writers.h"

namespace {

using filum_tool::LineMesh;
using filum_tool::PictureInfo;
using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.14159265358979323846;

// What one curve's run produced.
struct Result {
  int status = 0;
  LineMesh mesh;
  PictureInfo picture;
  double target_lo = 0, target_hi = 0;
  // Largest distance from the mesh's edges to the true curve; NaN when the
  // curve is not known in closed form.
  double distance = std::numeric_limits<double>::quiet_NaN();
  std::string note;
};

struct Curve {
  char const* name;
  char const* call;
  std::function<Result()> run;
};

// The nodes of `chain` (columns of `pos`) as a mesh of consecutive edges.
LineMesh chain_mesh(tavix::dense2D<double> const& pos, tavix::dense1D<unsigned int, 8> const& chain,
                    std::size_t first = 0) {
  LineMesh mesh;
  mesh.dim = static_cast<int>(pos.rows());
  std::vector<double> pts;
  for (std::size_t i = first; i < chain.size(); ++i)
    for (int k = 0; k < mesh.dim; ++k) pts.push_back(pos(k, chain[i]));
  mesh.add_chain(pts);
  return mesh;
}

std::vector<double> columns_of(tavix::dense2D<double> const& pos) {
  std::vector<double> pts;
  for (std::size_t j = 0; j < pos.cols(); ++j)
    for (std::size_t k = 0; k < pos.rows(); ++k) pts.push_back(pos(k, j));
  return pts;
}

// Largest distance to a curve over points spread along every edge.
double edge_distance(LineMesh const& mesh, std::function<double(double const*)> const& distance) {
  double worst = 0;
  for (auto const& e : mesh.edges) {
    for (int s = 0; s <= 8; ++s) {
      double p[3] = {0, 0, 0};
      for (int k = 0; k < mesh.dim; ++k)
        p[k] = mesh.coord(e[0], k) + (mesh.coord(e[1], k) - mesh.coord(e[0], k)) * s / 8.0;
      worst = std::max(worst, distance(p));
    }
  }
  return worst;
}

void target_range(Result& r, std::vector<double> const& sizes) {
  r.target_lo = *std::min_element(sizes.begin(), sizes.end());
  r.target_hi = *std::max_element(sizes.begin(), sizes.end());
}

// A segment of length 10 graded from size 0.1 to 1 (mesh_straight with two
// end sizes).
Result graded_segment() {
  Result r;
  tavix::dense2D<double> pos(2, 2);
  pos(0, 1) = 10.0;
  tavix::dense1D<unsigned int, 8> line;
  r.status = tavix::filum::mesh_straight(pos, 0u, 1u, 0.1, 1.0, false, line);
  if (r.status != 0) return r;
  r.mesh = chain_mesh(pos, line);
  // The size that the linear law asks for at each node.
  for (std::size_t i = 0; i < r.mesh.node_count(); ++i)
    r.mesh.sizes.push_back(0.1 + 0.9 * r.mesh.coord(i, 0) / 10.0);
  r.target_lo = 0.1;
  r.target_hi = 1.0;
  r.distance = edge_distance(r.mesh, [](double const* p) { return std::abs(p[1]); });
  r.picture.input_curve = {0, 0, 10, 0};
  r.picture.input_nodes = r.picture.input_curve;
  return r;
}

// A polyline of 400 points on the unit circle, remeshed with size 0.5 and a
// chordal tolerance of 0.005 (mesh_line).
Result circle_chordal() {
  Result r;
  int const n = 401;
  tavix::dense2D<double> pos(2, n);
  tavix::dense1D<unsigned int, 8> polyline(n);
  for (int k = 0; k < n; ++k) {
    double const a = 2 * kPi * k / (n - 1);
    pos(0, k) = std::cos(a);
    pos(1, k) = std::sin(a);
    polyline[k] = static_cast<unsigned int>(k);
  }
  // A closed polyline ends on its first node, not on a copy of it.
  polyline[n - 1] = 0;
  r.picture.input_curve = columns_of(pos);
  tavix::dense1D<double, 8> sizes(n, 0.5);
  tavix::dense1D<unsigned int, 8> line;
  tavix::dense1D<double, 8> params, out_sizes;
  r.status = tavix::filum::mesh_line(pos, polyline, sizes, false, 1u, 100000u, 0.005, 0.0, line,
                                     params, out_sizes);
  if (r.status != 0) return r;
  r.mesh = chain_mesh(pos, line);
  r.mesh.sizes.assign(out_sizes.begin(), out_sizes.end());
  target_range(r, r.mesh.sizes);
  r.distance =
      edge_distance(r.mesh, [](double const* p) { return std::abs(std::hypot(p[0], p[1]) - 1.0); });
  r.note = "tolerance 0.005";
  return r;
}

// The spline through six points with a relative chordal error of 0.2% and
// a size gradation of 0.3 (mesh_spline).
Result spline_curve() {
  Result r;
  double const pts[6][2] = {{0, 0}, {1, 1.2}, {2.5, 1.4}, {3.5, 0.2}, {5, -0.6}, {6, 0.4}};
  tavix::dense2D<double> pos(2, 6);
  for (int k = 0; k < 6; ++k) {
    pos(0, k) = pts[k][0];
    pos(1, k) = pts[k][1];
  }
  // Both ends free: the end points are repeated as their own tangent controls.
  unsigned int const order[8] = {0, 0, 1, 2, 3, 4, 5, 5};
  tavix::dense1D<unsigned int, 8> chain(8);
  for (int k = 0; k < 8; ++k) chain[k] = order[k];
  r.picture.input_nodes = columns_of(pos);
  r.picture.input_curve = filum_tool::spline_samples(pos, chain);
  tavix::dense1D<double, 8> sizes(8, 0.8);
  tavix::dense1D<unsigned int, 8> line;
  tavix::dense1D<double, 8> params, out_sizes;
  double deviation = 0;
  r.status = tavix::filum::mesh_spline(pos, chain, sizes, false, 1u, 100000u, -0.002, 0.01, 0.8,
                                       0.3, line, params, out_sizes, deviation);
  if (r.status != 0) return r;
  r.mesh = chain_mesh(pos, line);
  r.mesh.sizes.assign(out_sizes.begin(), out_sizes.end());
  target_range(r, r.mesh.sizes);
  r.note = "spline departs up to " + filum_tool::brief(deviation, 3) + " from the point polyline";
  return r;
}

// A full circle of radius 2 about the origin, size 0.2 (extrude_rotate).
Result full_arc() {
  Result r;
  tavix::dense2D<double> pos;
  tavix::dense1D<unsigned int, 8> arc;
  r.status = tavix::filum::extrude_rotate(pos, tavix::vector_fixed<double, 2>(2.0, 0.0),
                                          tavix::vector_fixed<double, 2>(0.0, 0.0), 2 * kPi, 0.2,
                                          0.2, false, arc);
  if (r.status != 0) return r;
  r.mesh = chain_mesh(pos, arc);
  r.mesh.sizes.assign(r.mesh.node_count(), 0.2);
  r.target_lo = r.target_hi = 0.2;
  r.distance =
      edge_distance(r.mesh, [](double const* p) { return std::abs(std::hypot(p[0], p[1]) - 2.0); });
  r.picture.input_nodes = {2, 0, 0, 0};
  r.note = "the last node is new and lies on the first";
  return r;
}

// The helix (cos t, sin t, t / 4) for t in [0, 6 pi].
constexpr double kPitch = 0.25, kTurns = 3;

double helix_distance(double const* p) {
  // Start from the turn whose height matches, then a few Newton steps on
  // the squared distance.
  double t = std::atan2(p[1], p[0]);
  t += 2 * kPi * std::round((p[2] / kPitch - t) / (2 * kPi));
  for (int i = 0; i < 8; ++i) {
    double const dx = std::cos(t) - p[0], dy = std::sin(t) - p[1], dz = kPitch * t - p[2];
    double const g = -dx * std::sin(t) + dy * std::cos(t) + kPitch * dz;
    double const h = 1 + kPitch * kPitch - dx * std::cos(t) - dy * std::sin(t);
    t -= g / h;
  }
  double const dx = std::cos(t) - p[0], dy = std::sin(t) - p[1], dz = kPitch * t - p[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A helix polyline of 600 points graded along the curve, metrics from its
// edges by metrics_gen_aniso3d (0.05 across, the edge length along),
// relaxed to ask for three times the edge length along the curve, then
// remeshed with parameters (mesh_line with metrics).
Result helix_aniso() {
  Result r;
  int const n = 600;
  double const t_end = 2 * kPi * kTurns;
  tavix::dense2D<double> pos(3, n);
  tavix::dense1D<unsigned int, 8> polyline(n);
  tavix::dense1D<double, 8> params(n);
  for (int k = 0; k < n; ++k) {
    double const u = double(k) / (n - 1);
    double const t = t_end * 0.5 * (u + u * u);  // three times denser at the start
    pos(0, k) = std::cos(t);
    pos(1, k) = std::sin(t);
    pos(2, k) = kPitch * t;
    polyline[k] = static_cast<unsigned int>(k);
    params[k] = 0.5 * (u + u * u);
  }
  params[n - 1] = 1.0;
  r.picture.input_curve = columns_of(pos);
  tavix::dense2D<unsigned int> edges(2, n - 1);
  for (int k = 0; k + 1 < n; ++k) {
    edges(0, k) = static_cast<unsigned int>(k);
    edges(1, k) = static_cast<unsigned int>(k + 1);
  }
  tavix::dense2D<double> metrics;
  r.status = tavix::filum::metrics_gen_aniso3d(pos, edges, 0.05, metrics);
  if (r.status != 0) {
    r.note = "metrics_gen_aniso3d failed";
    return r;
  }
  // Sizes three times larger in every direction: the metric divided by 9.
  for (std::size_t j = 0; j < metrics.cols(); ++j)
    for (int k = 0; k < 6; ++k) metrics(k, j) /= 9.0;
  tavix::dense1D<unsigned int, 8> line;
  tavix::dense1D<double, 8> out_params;
  tavix::dense2D<double> out_metrics;
  r.status = tavix::filum::mesh_line(pos, polyline, params, metrics, false, 1u, 100000u, 0.0, 0.0,
                                     line, out_params, out_metrics);
  if (r.status != 0) return r;
  r.mesh = chain_mesh(pos, line);
  // The size each metric asks for along the curve.
  for (std::size_t i = 0; i < r.mesh.node_count(); ++i) {
    std::size_t const a = i ? i - 1 : 0, b = i + 1 < r.mesh.node_count() ? i + 1 : i;
    double t[3], len2 = 0;
    for (int k = 0; k < 3; ++k) {
      t[k] = r.mesh.coord(b, k) - r.mesh.coord(a, k);
      len2 += t[k] * t[k];
    }
    double const* m = out_metrics.col(i);
    double const q = m[0] * t[0] * t[0] + 2 * m[1] * t[0] * t[1] + m[2] * t[1] * t[1] +
                     2 * m[3] * t[0] * t[2] + 2 * m[4] * t[1] * t[2] + m[5] * t[2] * t[2];
    r.mesh.sizes.push_back(q > 0 ? std::sqrt(len2 / q) : 0.0);
  }
  target_range(r, r.mesh.sizes);
  r.distance = edge_distance(r.mesh, helix_distance);
  r.note = "sizes along the curve from the metrics";
  return r;
}

struct EdgeRange {
  double lo = 0, hi = 0;
};

EdgeRange edge_range(LineMesh const& mesh) {
  EdgeRange e{std::numeric_limits<double>::max(), 0};
  for (auto const& edge : mesh.edges) {
    double s = 0;
    for (int k = 0; k < mesh.dim; ++k) {
      double const d = mesh.coord(edge[1], k) - mesh.coord(edge[0], k);
      s += d * d;
    }
    e.lo = std::min(e.lo, std::sqrt(s));
    e.hi = std::max(e.hi, std::sqrt(s));
  }
  if (mesh.edges.empty()) e.lo = 0;
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  std::string const dir = argc > 1 ? argv[1] : "out";
  mkdir(dir.c_str(), 0777);  // an existing directory is fine

  std::vector<Curve> const curves = {
      {"graded_segment", "mesh_straight", graded_segment},
      {"circle_chordal", "mesh_line", circle_chordal},
      {"spline", "mesh_spline", spline_curve},
      {"full_arc", "extrude_rotate", full_arc},
      {"helix_aniso", "mesh_line (metrics)", helix_aniso},
  };
  std::printf("filum %s demo, writing to %s/\n", tavix::filum::version(), dir.c_str());
  std::printf("%-15s %-20s %8s  %-19s %-19s %-10s %9s\n", "curve", "call", "elements",
              "edge length", "target size", "distance", "time");
  int failures = 0;
  for (Curve const& c : curves) {
    auto const start = Clock::now();
    Result r = c.run();
    double const ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (r.status != 0) {
      std::printf("%-15s %-20s failed with status %d %s\n", c.name, c.call, r.status,
                  r.note.c_str());
      ++failures;
      continue;
    }
    EdgeRange const e = edge_range(r.mesh);
    std::string const distance = std::isnan(r.distance) ? "-" : filum_tool::brief(r.distance, 3);
    std::printf(
        "%-15s %-20s %8zu  %-19s %-19s %-10s %7.2f ms  %s\n", c.name, c.call, r.mesh.edges.size(),
        (filum_tool::brief(e.lo, 4) + " .. " + filum_tool::brief(e.hi, 4)).c_str(),
        (filum_tool::brief(r.target_lo, 4) + " .. " + filum_tool::brief(r.target_hi, 4)).c_str(),
        distance.c_str(), ms, r.note.c_str());
    r.picture.title = std::string(c.name) + ": " + c.call;
    r.picture.input_dim = r.mesh.dim;
    // A closed curve is written with its seam node once.
    r.mesh.close_seam();
    for (char const* ext : {".msh", ".vtu", ".svg"}) {
      std::string error;
      if (!filum_tool::write_mesh_file(dir + "/" + c.name + ext, r.mesh, r.picture, error)) {
        std::fprintf(stderr, "filum_demo: %s\n", error.c_str());
        ++failures;
      }
    }
  }
  std::printf("distance: largest distance from the new edges to the true curve\n");
  return failures ? 1 : 0;
}
