// Every storage allocation of mesh_curve made to fail in turn: the call
// returns -199 with every output as it was, or succeeds with the very
// result of an undisturbed run. Small fixtures that reach every step
// (features, tolerances that refine, both spline kinds, closed curves).
#include <filum_curves.h>
#include <gtest/gtest.h>

#include "curves/curve_cases.h"
#include "reliability/alloc_sweep.h"

namespace {

using namespace filum_test;

struct Fixture {
  tavix::dense2D<double> pos;
  tavix::filum::curve c;
  tavix::filum::curve_options o;
  tavix::filum::curve_mesh mesh;
};

void outputs(Fixture const& f, Digest& d) {
  d.add(f.pos).add(f.mesh.nodes).add(f.mesh.params).add(f.mesh.sizes).add(f.mesh.edges);
  auto const& r = f.mesh.report;
  d.add(static_cast<int>(r.elements)).add(r.max_deviation).add(r.max_turning);
  d.add(r.min_size_ratio).add(r.max_size_ratio).add(r.neighbour_ratio).add(r.self_intersections);
  d.add(static_cast<int>(f.mesh.closed));
}

TEST(MeshCurveAllocation, EveryFailureIsReportedAndHarmless) {
  struct Row {
    char const* name;
    CurveCase cc;
    tavix::filum::curve_kind kind;
    double chordal, angular, feature;
    bool function;
  };
  Row const rows[] = {
      {"coast polyline, chordal, features", coast(7, 60), tavix::filum::curve_kind::polyline, 0.3, 0, 0.5, false},
      {"spiral c1, angular", spiral(30), tavix::filum::curve_kind::spline_c1, 0, 0.2, 10, false},
      {"trefoil c2, chordal, size function", trefoil(20), tavix::filum::curve_kind::spline_c2, 0.05, 0, 10, true},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    auto make = [&] {
      Fixture f;
      f.pos = to_pos(row.cc.points);
      f.c.kind = row.kind;
      f.c.closed = row.cc.closed;
      f.c.indices = iota(row.cc.points.size());
      f.o.size = 1.0;
      f.o.chordal_error = row.chordal;
      f.o.angular_error = row.angular;
      if (row.feature < 10) f.o.feature_angle = row.feature;
      f.o.gradation = 0.5;
      if (row.function)
        f.o.size_at = [](tavix::dense2D<double> const& p, tavix::dense1D<double, 8>& h) {
          for (std::size_t j = 0; j < h.size(); ++j) h[j] = 0.3 + 0.1 * std::fabs(p(0, j));
          return 0;
        };
      f.mesh.nodes.push_back(3);
      return f;
    };
    auto call = [](Fixture& f) { return tavix::filum::mesh_curve(f.pos, f.c, f.o, f.mesh); };
    SweepResult const r = sweep_allocations(make, call, outputs);
    EXPECT_GT(r.points, 10u);
  }
}

}  // namespace
