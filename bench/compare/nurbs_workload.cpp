// W5: NURBS curves under a chordal tolerance, meshed by every tool with the
// fewest nodes it can give at one achieved deviation.
//
//   W5-cubic   the clamped cubic through 40 zig-zag control points with
//              hairpins of bench/nurbs_bench.cpp
//   W5-circle  the circle of radius 10 as an exact rational quadratic (9
//              poles): on the unit circle 10^4 elements sag 4.9e-8, below
//              the 1e-7 under which TangentialDeflection refuses to work
//   W5-helix   a clamped cubic through 41 poles on a helix (8 per turn,
//              5 turns, radius 1 at the knots, rise 0.2 per radian)
//
// The reference deviation D is what filum's mesh_parametric achieves (by
// the shared measure of quality.h) at the chordal tolerance that gives it
// about 10^4 elements. Every variant, filum's included, then has its
// setting searched (bisection on its logarithm) for the fewest elements
// whose measured deviation is at most D, and is timed there: the median of
// the timed part over repeated runs.
#include "nurbs_workload.h"

#include <filum_parametric.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "peers.h"

namespace filum_compare {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTargetElements = 1e4;

// ---- curves ---------------------------------------------------------------

/// The n + p + 1 knots of a clamped curve of n poles and degree p on [0, 1]:
/// p + 1 zeros, the n - p - 1 inner knots evenly spaced, p + 1 ones.
std::vector<double> clamped_uniform_knots(int n, int p) {
  std::vector<double> u;
  for (int i = 0; i < n + p + 1; ++i)
    u.push_back(i <= p ? 0.0 : i >= n ? 1.0 : static_cast<double>(i - p) / (n - p));
  return u;
}

Nurbs hairpin_cubic() {
  Nurbs c;
  c.degree = 3;
  for (int j = 0; j < 40; ++j)
    c.poles.push_back(
        {j + (j % 3 == 1 ? 0.9 : 0.0), (j % 2 == 0 ? 1.0 : -1.0) * (1 + 0.5 * std::sin(j)), 0.0});
  c.knots = clamped_uniform_knots(static_cast<int>(c.poles.size()), c.degree);
  return c;
}

Nurbs rational_circle() {
  Nurbs c;
  c.degree = 2;
  double const x[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, y[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  for (int j = 0; j < 9; ++j) {
    c.poles.push_back({10 * x[j], 10 * y[j], 0.0});
    c.weights.push_back(j % 2 == 1 ? std::sqrt(0.5) : 1.0);
  }
  c.knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  return c;
}

Nurbs helix() {
  Nurbs c;
  c.degree = 3;
  c.dim = 3;
  // A uniform cubic passes through (P_j-1 + 4 P_j + P_j+1) / 6 at its
  // knots: radius (4 + 2 cos(pi / 4)) / 6 of the poles'.
  double const step = kPi / 4, radius = 6 / (4 + 2 * std::cos(step));
  for (int j = 0; j <= 40; ++j)
    c.poles.push_back({radius * std::cos(j * step), radius * std::sin(j * step), 0.2 * j * step});
  c.knots = clamped_uniform_knots(static_cast<int>(c.poles.size()), c.degree);
  return c;
}

// ---- filum ----------------------------------------------------------------

/// The curve as filum takes it: make_nurbs on its poles, weights and knots.
int filum_nurbs(Nurbs const& c, tavix::filum::nurbs_curve& out) {
  std::size_t const n = c.poles.size(), dim = static_cast<std::size_t>(c.dim);
  tavix::dense2D<double> poles(dim, n);
  for (std::size_t j = 0; j < n; ++j) {
    poles(0, j) = c.poles[j].x;
    poles(1, j) = c.poles[j].y;
    if (dim == 3) poles(2, j) = c.poles[j].z;
  }
  tavix::dense1D<double, 8> knots(c.knots.size()), weights(c.weights.size());
  std::copy(c.knots.begin(), c.knots.end(), knots.begin());
  std::copy(c.weights.begin(), c.weights.end(), weights.begin());
  return tavix::filum::make_nurbs(c.degree, knots, poles, weights, out);
}

Point3 column(tavix::dense2D<double> const& pos, std::size_t j) {
  return {pos(0, j), pos(1, j), pos.rows() == 3 ? pos(2, j) : 0.0};
}

std::vector<TunedVariant> filum_variants(Nurbs const& curve) {
  // Each run builds the curve from its poles, as the peers do.
  ChainRunner parametric = [curve](Clock& clock, double e) {
    tavix::filum::nurbs_curve c;
    tavix::filum::parametric_options options;
    options.chordal_error = e;
    tavix::filum::parametric_mesh mesh;
    clock.start();
    int const st =
        filum_nurbs(curve, c) != 0 ? -1 : tavix::filum::mesh_parametric(c, options, mesh);
    clock.stop();
    std::vector<Point3> nodes;
    if (st != 0) return nodes;
    for (std::size_t j = 0; j < mesh.points.cols(); ++j) nodes.push_back(column(mesh.points, j));
    if (mesh.closed) nodes.push_back(nodes.front());
    return nodes;
  };
  ChainRunner front = [curve](Clock& clock, double e) {
    tavix::filum::nurbs_curve c;
    tavix::filum::curve_options options;
    options.chordal_error = e;
    tavix::filum::curve_mesh mesh;
    tavix::dense2D<double> pos(static_cast<std::size_t>(curve.dim), 0);
    clock.start();
    int const st =
        filum_nurbs(curve, c) != 0 ? -1 : tavix::filum::mesh_curve(pos, c, options, mesh);
    clock.stop();
    std::vector<Point3> nodes;
    if (st != 0) return nodes;
    for (unsigned j : mesh.nodes) nodes.push_back(column(pos, j));
    return nodes;
  };
  return {{"filum", "mesh_parametric, chordal_error", "chordal_error e", parametric},
          {"filum", "mesh_curve, chordal_error", "chordal_error e", front}};
}

// ---- matching the deviation -----------------------------------------------

struct Setting {
  double e = 0;
  ChainQuality quality;
};

Setting measured(TunedVariant const& v, CurveTruth const& truth, double e) {
  Clock clock;
  return {e, truth.measure(v.run(clock, e))};
}

/// The setting of fewest elements whose deviation is at most `deviation`
/// among those the search visits: from e = `start`, doubled or halved until
/// the deviation is bracketed, then 24 bisections of the logarithm. None
/// when no setting within 2^-40 .. 2^40 of `start` reaches it, or when the
/// count passes 10^7 first.
std::optional<Setting> match(TunedVariant const& v, CurveTruth const& truth, double deviation,
                             double start) {
  std::optional<Setting> best;
  auto within = [&](Setting const& s) {
    return s.quality.elements > 0 && s.quality.deviation <= deviation;
  };
  auto visit = [&](double e) {
    Setting const s = measured(v, truth, e);
    if (within(s) && (!best || s.quality.elements < best->quality.elements)) best = s;
    return s;
  };
  double const reach = std::ldexp(1.0, 40);
  double fine = 0, coarse = 0;  // settings within, and beyond, the deviation
  if (within(visit(start))) {
    fine = start;
    while (coarse == 0 && fine < start * reach) {
      if (within(visit(2 * fine)))
        fine *= 2;
      else
        coarse = 2 * fine;
    }
  } else {
    coarse = start;
    while (fine == 0 && coarse > start / reach) {
      Setting const s = visit(coarse / 2);
      if (within(s))
        fine = coarse / 2;
      else if (s.quality.elements > 10000000)
        break;
      else
        coarse /= 2;
    }
  }
  if (fine == 0 || coarse == 0) return best;
  for (int k = 0; k < 24; ++k) {
    double const mid = std::sqrt(fine * coarse);
    if (within(visit(mid)))
      fine = mid;
    else
      coarse = mid;
  }
  return best;
}

/// The median of the timed part over at least 5 runs and about a second
/// (at most 101 runs); one run when `quick`.
double median_seconds(TunedVariant const& v, double e, bool quick) {
  std::vector<double> times;
  double total = 0;
  for (int k = 0; k < (quick ? 1 : 101); ++k) {
    Clock clock;
    (void)v.run(clock, e);
    times.push_back(clock.seconds());
    total += clock.seconds();
    if (k >= 4 && total > 1.0) break;
  }
  std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

/// filum's chordal tolerance for about 10^4 elements: the count grows as
/// the inverse square root of the tolerance, so two corrections of a first
/// guess land close.
double tolerance_for_target(TunedVariant const& v, CurveTruth const& truth) {
  double e = 1e-4;
  for (int k = 0; k < 3; ++k) {
    double const ratio =
        static_cast<double>(measured(v, truth, e).quality.elements) / kTargetElements;
    e *= ratio * ratio;
  }
  return e;
}

// ---- reporting ------------------------------------------------------------

struct Row {
  TunedVariant const* variant;
  std::optional<Setting> setting;
  double seconds = 0;
};

void report(std::string const& name, double tolerance, double deviation,
            std::vector<Row> const& rows) {
  Row const& ours = rows.front();
  std::printf("\n%s (filum's chordal_error %.4g gives deviation D = %.4g)\n\n", name.c_str(),
              tolerance, deviation);
  std::printf(
      "| tool | variant | setting at deviation <= D | elements | time (median) | node distance | "
      "midpoint distance | deviation | elements / filum | time / filum |\n"
      "|---|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (Row const& r : rows) {
    if (!r.setting) {
      std::printf("| %s | %s | none reaches D | - | - | - | - | - | - | - |\n",
                  r.variant->tool.c_str(), r.variant->name.c_str());
      continue;
    }
    ChainQuality const& q = r.setting->quality;
    std::printf(
        "| %s | %s | e = %.4g (%s) | %zu | %.4g ms | %.2g | %.3g | %.4g | %.3f | %.3g |\n",
        r.variant->tool.c_str(), r.variant->name.c_str(), r.setting->e, r.variant->setting.c_str(),
        q.elements, 1e3 * r.seconds, q.node_distance, q.midpoint_distance, q.deviation,
        static_cast<double>(q.elements) / static_cast<double>(ours.setting->quality.elements),
        r.seconds / ours.seconds);
  }
  for (char const* tool : {"Gmsh", "OpenCASCADE"}) {
    Row const* fewest = nullptr;
    Row const* fastest = nullptr;
    for (Row const& r : rows) {
      if (r.variant->tool != tool || !r.setting) continue;
      if (!fewest || r.setting->quality.elements < fewest->setting->quality.elements) fewest = &r;
      if (!fastest || r.seconds < fastest->seconds) fastest = &r;
    }
    if (!fewest) {
      std::printf("\n%s: no %s variant reaches D", name.c_str(), tool);
      continue;
    }
    std::printf(
        "\n%s: %s's fewest at D: %zu elements (%s), filum %zu (%.3f of it); its fastest at D "
        "takes %.3gx filum's time (%s)",
        name.c_str(), tool, fewest->setting->quality.elements, fewest->variant->name.c_str(),
        ours.setting->quality.elements,
        static_cast<double>(ours.setting->quality.elements) /
            static_cast<double>(fewest->setting->quality.elements),
        fastest->seconds / ours.seconds, fastest->variant->name.c_str());
  }
  std::printf("\n");
}

void run_curve(std::string const& name, Nurbs const& curve, bool quick) {
  CurveTruth const truth(curve);
  std::vector<TunedVariant> variants = filum_variants(curve);
  for (auto peer : {gmsh_peer::nurbs(curve), occt_peer::nurbs(curve)})
    for (TunedVariant& v : peer) variants.push_back(std::move(v));
  double const tolerance = tolerance_for_target(variants.front(), truth);
  double const deviation = measured(variants.front(), truth, tolerance).quality.deviation;
  std::vector<Row> rows;
  for (TunedVariant const& v : variants) {
    Row r{&v, match(v, truth, deviation, tolerance)};
    if (r.setting) r.seconds = median_seconds(v, r.setting->e, quick);
    rows.push_back(r);
  }
  if (!rows.front().setting) {
    std::printf("\n%s: filum's mesh_parametric does not reach its own deviation\n", name.c_str());
    return;
  }
  report(name, tolerance, deviation, rows);
}

}  // namespace

void run_nurbs_workloads(std::vector<std::string> const& only, bool quick) {
  struct Curve {
    char const* name;
    Nurbs (*make)();
  };
  for (Curve const& c : {Curve{"W5-cubic", hairpin_cubic}, Curve{"W5-circle", rational_circle},
                         Curve{"W5-helix", helix}}) {
    bool const wanted = only.empty() || std::find(only.begin(), only.end(), c.name) != only.end() ||
                        std::find(only.begin(), only.end(), "W5") != only.end();
    if (!wanted) continue;
    run_curve(c.name, c.make(), quick);
    std::fflush(stdout);
  }
}

}  // namespace filum_compare
