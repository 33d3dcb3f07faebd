/*
 * Exercises the three entry points that take a distribution_law: distribute places nodes on a bare
 * length, while mesh_segment and mesh_arc place them in space. The abscissae from distribute serve
 * as the reference for the other two, whose neighbouring nodes must be spaced by the same cells.
 * Outputs are appended to what the caller passes in, and a rejected call must leave them
 * unchanged. Small builders make the laws, and one set scaled to the length is shared by the
 * segment and arc tests.
 */
#include <filum_laws.h>
#include <gtest/gtest.h>
#include <tavix/numera.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/fixtures.h"
#include "common/law_checks.h"
#include "common/snapshot.h"

using namespace tavix;
using namespace tavix::filum;
using filum_test::cell_tolerance;
using filum_test::kInf;
using filum_test::kNaN;
using filum_test::kPi;
using filum_test::relative_error;

namespace {

using V2 = vector_fixed<double, 2>;
using V3 = vector_fixed<double, 3>;

// The count stays at its default here, because a geometric law that also carries a count is
// refused with law_conflict.
distribution_law geometric(double first, double ratio) {
  distribution_law d;
  d.kind = law_kind::geometric;
  d.first = first;
  d.ratio = ratio;
  return d;
}

// A count of 0 is accepted and leaves the number of cells to the law; a count of 2 is refused.
distribution_law tanh_ends(double first, double last, unsigned count) {
  distribution_law d;
  d.kind = law_kind::tanh;
  d.first = first;
  d.last = last;
  d.count = count;
  return d;
}

distribution_law counted(law_kind kind, unsigned count, double coefficient = 1) {
  distribution_law d;
  d.kind = kind;
  d.count = count;
  d.coefficient = coefficient;
  return d;
}

// One law of every kind, scaled to a length L.
std::vector<distribution_law> every_law(double L) {
  // Sizes are fractions of L, so the same set suits any segment or arc length. The cap of 0.05 L
  // must stay above the first cell of 1e-4 L, or the law is refused.
  distribution_law capped = geometric(1e-4 * L, 1.15);
  capped.max_size = 0.05 * L;
  distribution_law sized;
  sized.kind = law_kind::uniform;
  // This size does not divide the length evenly: 12.4 cells would fit, so the law has to settle on
  // a whole number.
  sized.size = L / 12.4;
  return {geometric(1e-3 * L, 1.2), capped,       tanh_ends(1e-5 * L, 3e-3 * L, 60),
          tanh_ends(2e-3 * L, 1e-2 * L, 0), counted(law_kind::bump, 40, 0.1),
          counted(law_kind::cosine, 33), counted(law_kind::uniform, 9), sized};
}

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
// value. After a rejection the caller gets an empty vector and has to check for it before
// indexing.
std::vector<double> abscissae(distribution_law const& law, double L, law_report& report) {
  dense1D<double, 8> x;
  EXPECT_EQ(distribute(L, law, x, report), 0);
  return {x.begin(), x.end()};
}

template <int dim>
double distance(double const* p, double const* q) {
  double s = 0;
  for (int k = 0; k < dim; ++k) s += (p[k] - q[k]) * (p[k] - q[k]);
  return std::sqrt(s);
}

}  // namespace

// At ratio 1.2 the sum 1e-3 * (1.2^n - 1) / 0.2 reaches 1 at n of about 29.1, so 30 cells are
// needed. The first cell is kept exactly, and the ratio drops to about 1.1917 so that the 30 cells
// fill the length; the last is then 1e-3 * ratio^29, about 0.1617.
TEST(Distribute, WallCellOnAUnitLength) {
  law_report r;
  std::vector<double> const x = abscissae(geometric(1e-3, 1.2), 1, r);
  EXPECT_EQ(r.cells, 30u);
  EXPECT_EQ(r.first, 1e-3);
  EXPECT_NEAR(r.ratio, 1.19168542892678536, 1e-14);
  EXPECT_NEAR(r.last, 0.161691520471400803, 1e-13);
  EXPECT_TRUE(filum_test::valid_abscissae(x, 1));
  // Appends: a second call keeps the first call's entries.
  dense1D<double, 8> both = filum_test::vec<double>({7});
  ASSERT_EQ(distribute(1, geometric(1e-3, 1.2), both, r), 0);
  // One earlier entry plus the 31 nodes of 30 cells.
  EXPECT_EQ(both.size(), 32u);
  EXPECT_EQ(both[0], 7);
}

// The reported ratio is the largest neighbouring ratio of the abscissae,
// measured here over every pair, whichever pairs the law measures itself.
TEST(Distribute, ReportedRatioIsTheLargestNeighbouringRatio) {
  std::vector<distribution_law> laws;
  // The coefficients fall on both sides of 1 and of 2. For fine cells the steepest relative change
  // of 1 + (c - 1) t^2, with t running from -1 to 1, sits at the ends up to c = 2 and beyond that
  // moves inside to t = 1 / sqrt(c - 1), such as 1/3 at c = 10.
  for (double c : {1e-4, 0.1, 0.9, 1.0, 1.5, 2.0, 2.5, 10.0, 1e4})
    for (unsigned n : {1u, 2u, 3u, 4u, 7u, 50u, 501u}) laws.push_back(counted(law_kind::bump, n, c));
  for (unsigned n : {1u, 2u, 3u, 10u, 333u}) laws.push_back(counted(law_kind::cosine, n));
  for (unsigned n : {1u, 2u, 9u}) laws.push_back(counted(law_kind::uniform, n));
  for (distribution_law const& law : laws) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(law.kind) << " " << law.count << " "
                                    << law.coefficient);
    law_report r;
    std::vector<double> const x = abscissae(law, 3, r);
    EXPECT_NEAR(r.ratio, filum_test::largest_ratio(x), 1e-12 * r.ratio);
  }
}

// The tanh law reports the ratio of its end pairs, as the ratios of its
// cells run monotone along the line: over generated ends (clustered, coarser
// than uniform cells, nearly uniform, very uneven, tiny against the length)
// and counts, it matches the largest ratio over every pair to the rounding
// of the smaller end cell.
TEST(Distribute, TanhRatioOfTheEndPairsIsTheLargestOverEveryPair) {
  // The fixed seed repeats the same engine output on each run, and the trace below prints the
  // sizes, count and length of a failing trial.
  std::mt19937_64 rng(1717);
  std::uniform_real_distribution<double> log_h(-14, -0.35), unit(0, 1);
  // Lengths run from 1e-200 to 1e200, where the square of a length underflows to 0 or overflows a
  // double, so the law has to hold up without such products.
  std::uniform_real_distribution<double> log_length(-200, 200);
  for (int trial = 0; trial < 600; ++trial) {
    double const L = std::pow(10.0, log_length(rng));
    // Counts start at 3, the fewest above the refused two cells; one trial in ten may go up to
    // 200002.
    unsigned const n = 3 + static_cast<unsigned>(rng() % (trial % 10 == 0 ? 200000 : 400));
    double h0 = std::pow(10.0, log_h(rng)), h1 = std::pow(10.0, log_h(rng));
    // A share of the trials near the uniform cell and coarser than it.
    if (trial % 3 == 0) h0 = (0.5 + unit(rng)) / n;
    if (trial % 5 == 0) h1 = (0.5 + 2 * unit(rng)) / n;
    // The two end cells must leave room for the cells between them, as ends longer than the line
    // are refused with law_bad_last.
    if (!(h0 + h1 < 0.999)) continue;
    SCOPED_TRACE(testing::Message() << h0 << " " << h1 << " " << n << " on " << L);
    law_report r;
    std::vector<double> const x = abscissae(tanh_ends(h0 * L, h1 * L, n), L, r);
    // A rejection has already been recorded as a failure inside abscissae; this only avoids
    // measuring an empty line.
    if (x.empty()) continue;
    double const tolerance = 2 * cell_tolerance(std::fmin(r.first, r.last), L);
    EXPECT_LE(relative_error(r.ratio, filum_test::largest_ratio(x)), tolerance);
  }
}

// Along a segment every node lies on it, the ends are a and b themselves,
// and the distances between neighbours are the law's cells.
TEST(MeshSegment, NodesOnTheSegmentSpacedByTheLaw) {
  V3 const a(0.3, -1.2, 5.0), b(-2.1, 0.4, 7.5);
  double const L = std::sqrt(2.4 * 2.4 + 1.6 * 1.6 + 2.5 * 2.5);
  for (distribution_law const& law : every_law(L)) {
    SCOPED_TRACE(static_cast<int>(law.kind));
    law_report expected, r;
    std::vector<double> const x = abscissae(law, L, expected);
    // The matrix starts with one column of 9s and the ids with one entry, so the new nodes have to
    // begin at column 1 and entry 1. All indices into pos and ids below are therefore one ahead of
    // those into x.
    dense2D<double> pos = filum_test::matrix(3, {9, 9, 9});
    dense1D<unsigned int, 8> ids = filum_test::ids({0});
    ASSERT_EQ(mesh_segment(pos, a, b, law, ids, r), 0);
    ASSERT_EQ(pos.cols(), x.size() + 1);
    ASSERT_EQ(ids.size(), x.size() + 1);
    EXPECT_EQ(r.cells, expected.cells);
    for (int k = 0; k < 3; ++k) {
      // Compared exactly, not within a tolerance: the end nodes must be the given points bit for
      // bit, so that lines sharing an end point meet there.
      EXPECT_EQ(pos(k, 1), a[k]);
      EXPECT_EQ(pos(k, pos.cols() - 1), b[k]);
    }
    for (std::size_t i = 1; i < x.size(); ++i) {
      ASSERT_EQ(ids[i + 1], i + 1);
      double const* p = pos.col(i + 1);
      // On the line: the distances to both ends add up to its length.
      double const da = distance<3>(p, &a[0]), db = distance<3>(p, &b[0]);
      ASSERT_NEAR(da + db, L, 16 * DBL_EPSILON * L) << i;
      double const cell = x[i] - x[i - 1];
      // The tolerance is taken for 8 L because the distance comes from coordinates as large as
      // 7.5, whose rounding is added to that of the abscissae.
      ASSERT_LE(relative_error(distance<3>(p, pos.col(i)), cell), cell_tolerance(cell, 8 * L)) << i;
    }
  }
}

TEST(MeshSegment, ReversedSegmentWithMirroredLawGivesTheSameNodes) {
  V2 const a(1, 2), b(4, -2);
  struct Row {
    distribution_law forward, backward;
  } const rows[] = {{tanh_ends(1e-4, 0.02, 50), tanh_ends(0.02, 1e-4, 50)},
                    {counted(law_kind::bump, 17, 0.2), counted(law_kind::bump, 17, 0.2)},
                    {counted(law_kind::cosine, 20), counted(law_kind::cosine, 20)}};
  for (auto const& row : rows) {
    dense2D<double> p, q;
    dense1D<unsigned int, 8> ip, iq;
    law_report r;
    ASSERT_EQ(mesh_segment(p, a, b, row.forward, ip, r), 0);
    ASSERT_EQ(mesh_segment(q, b, a, row.backward, iq, r), 0);
    ASSERT_EQ(p.cols(), q.cols());
    std::size_t const n = p.cols() - 1;
    for (std::size_t i = 0; i <= n; ++i)
      for (int k = 0; k < 2; ++k) ASSERT_NEAR(p(k, i), q(k, n - i), 1e-15 * 8) << i;
  }
}

// Along an arc every node lies on the circle, in the arc's plane, and the
// arc length between neighbours (radius times the angle between them) is
// the law's cell; a full turn closes on its first node.
TEST(MeshArc, NodesOnTheCircleSpacedByTheLaw) {
  V3 const centre(1, 2, 3), axis(1, 1, 1);
  // The centre is a point on the axis, not the middle of the circle. Start minus centre is (2, 0,
  // 0), whose part along the axis is (2/3, 2/3, 2/3); adding that to the centre gives the foot,
  // the true middle.
  V3 const start(3, 2, 3);  // radial part (4/3, -2/3, -2/3) from the foot on the axis
  double const R = std::sqrt(16.0 / 9 + 4.0 / 9 + 4.0 / 9);
  double const foot[3] = {1 + 2.0 / 3, 2 + 2.0 / 3, 3 + 2.0 / 3};
  for (double angle : {2.5, -1.0, 2 * kPi}) {
    for (distribution_law const& law : every_law(std::fabs(angle) * R)) {
      SCOPED_TRACE(testing::Message() << "angle " << angle << " law " << static_cast<int>(law.kind));
      double const L = std::fabs(angle) * R;
      law_report expected, r;
      std::vector<double> const x = abscissae(law, L, expected);
      dense2D<double> pos;
      dense1D<unsigned int, 8> ids;
      ASSERT_EQ(mesh_arc(pos, centre, start, angle, axis, law, ids, r), 0);
      bool const closed = angle == 2 * kPi;
      std::size_t const cells = x.size() - 1;
      // A full turn stores one column fewer, yet ids still holds cells + 1 entries, with the last
      // one repeating node 0. Nodes are therefore reached through ids below, which also covers the
      // closing cell.
      ASSERT_EQ(pos.cols(), closed ? cells : cells + 1);
      ASSERT_EQ(ids.size(), cells + 1);
      EXPECT_EQ(ids[cells], closed ? 0u : cells);
      for (std::size_t i = 1; i <= cells; ++i) {
        double const* p = pos.col(ids[i]);
        double const* q = pos.col(ids[i - 1]);
        ASSERT_NEAR(distance<3>(p, foot), R, 8 * DBL_EPSILON * 4) << i;
        // The dot product with the axis (1, 1, 1), which is 0 for a point in the circle's plane.
        double const plane = (p[0] - foot[0]) + (p[1] - foot[1]) + (p[2] - foot[2]);
        ASSERT_NEAR(plane, 0, 32 * DBL_EPSILON) << i;
        double const chord = distance<3>(p, q);
        // Turns the chord back into an arc: a 40 degree cell has chord 2 R sin(20 degrees), and
        // asin recovers the 20 degrees. The fmin keeps rounding from pushing the argument above 1,
        // where asin gives NaN. This holds for cells of up to half a turn.
        double const arc_cell = 2 * R * std::asin(std::fmin(1.0, chord / (2 * R)));
        double const cell = x[i] - x[i - 1];
        ASSERT_LE(relative_error(arc_cell, cell), 1e-12 + 64 * DBL_EPSILON * R / cell) << i;
      }
    }
  }
}

TEST(MeshArc, PlaneArcTurnsCounterclockwise) {
  dense2D<double> pos;
  dense1D<unsigned int, 8> ids;
  law_report r;
  // Two equal cells over a quarter turn of radius 2 put the middle node at 45 degrees, (sqrt(2),
  // sqrt(2)), and the last at (0, 2), so a positive angle turns from x towards y.
  ASSERT_EQ(mesh_arc(pos, V2(0, 0), V2(2, 0), kPi / 2, counted(law_kind::uniform, 2), ids, r), 0);
  ASSERT_EQ(pos.cols(), 3u);
  EXPECT_NEAR(pos(0, 1), std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(pos(1, 1), std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(pos(0, 2), 0, 1e-15);
  EXPECT_NEAR(pos(1, 2), 2, 1e-15);
}

// Each rejected call leaves every output as it was, storage included.
TEST(LawRejection, ClearStatusAndUntouchedOutputs) {
  distribution_law const good = geometric(0.01, 1.2);
  // Copies the valid law and changes one field, so that each such row has a single reason to be
  // refused.
  auto with = [&](auto change) {
    distribution_law d = good;
    change(d);
    return d;
  };
  struct Row {
    char const* name;
    distribution_law law;
    int expected;
  } const rows[] = {
      {"first NaN", with([](distribution_law& d) { d.first = kNaN; }), law_bad_first},
      {"first above length", with([](distribution_law& d) { d.first = 5; }), law_bad_first},
      {"ratio below 1", with([](distribution_law& d) { d.ratio = 0.8; }), law_bad_ratio},
      {"ratio NaN", with([](distribution_law& d) { d.ratio = kNaN; }), law_bad_ratio},
      {"cap below first", with([](distribution_law& d) { d.max_size = 0.001; }), law_bad_max_size},
      {"count and ratio", with([](distribution_law& d) { d.count = 5; }), law_conflict},
      {"tanh ends above length", tanh_ends(0.6, 0.5, 10), law_bad_last},
      {"tanh last 0", tanh_ends(0.1, 0, 10), law_bad_last},
      {"tanh two cells", tanh_ends(0.1, 0.1, 2), law_bad_count},
      {"bump count 0", counted(law_kind::bump, 0, 0.5), law_bad_count},
      {"bump coefficient", counted(law_kind::bump, 4, -1), law_bad_coefficient},
      {"cosine count 0", counted(law_kind::cosine, 0), law_bad_count},
      {"uniform neither", counted(law_kind::uniform, 0), law_bad_count},
      {"no law of its own", counted(law_kind::sizes, 5), law_conflict},
      {"too many cells", geometric(1e-300, 1), law_too_many_cells},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(law_field(row.expected), nullptr);
    dense1D<double, 8> x = filum_test::vec<double>({1, 2});
    law_report r;
    r.cells = 77;
    dense2D<double> pos = filum_test::matrix(2, {1, 2});
    dense1D<unsigned int, 8> ids = filum_test::ids({0});
    filum_test::Outputs const snap(x, pos, ids);
    EXPECT_EQ(distribute(1, row.law, x, r), row.expected);
    // The segment from (0, 0) to (0.6, 0.8) and the arc of radius 1 over angle 1 both have length
    // 1, as in the distribute call, so each row must give the same status from all three.
    EXPECT_EQ(mesh_segment(pos, V2(0, 0), V2(0.6, 0.8), row.law, ids, r), row.expected);
    EXPECT_EQ(mesh_arc(pos, V2(0, 0), V2(1, 0), 1.0, row.law, ids, r), row.expected);
    EXPECT_TRUE(snap.unchanged());
    EXPECT_EQ(r.cells, 77u);
  }
  // The geometric arguments of the segment and arc, and storage.
  dense2D<double> pos = filum_test::matrix(2, {1, 2});
  dense2D<double> pos3(3, 1, 0.0);
  dense1D<unsigned int, 8> ids;
  dense1D<double, 8> x;
  law_report r;
  filum_test::Outputs const snap(pos, pos3, ids, x);
  EXPECT_EQ(distribute(kInf, good, x, r), -1);
  // Cells too small to tell two nodes apart, on the smallest length.
  EXPECT_EQ(distribute(4.9406564584124654e-324, counted(law_kind::cosine, 296), x, r),
            law_too_many_cells);
  EXPECT_EQ(distribute(0, good, x, r), -1);
  // Negative statuses give the position of the refused argument, counted from 1. Here the
  // three-row matrix does not fit 2D points; a zero-length segment is charged to its second point.
  EXPECT_EQ(mesh_segment(pos3, V2(0, 0), V2(1, 0), good, ids, r), -1);
  EXPECT_EQ(mesh_segment(pos, V2(kNaN, 0), V2(1, 0), good, ids, r), -2);
  EXPECT_EQ(mesh_segment(pos, V2(1, 0), V2(1, 0), good, ids, r), -3);
  EXPECT_EQ(mesh_segment(pos, V2(0, 0), V2(kInf, 0), good, ids, r), -3);
  EXPECT_EQ(mesh_arc(pos, V2(kNaN, 0), V2(1, 0), 1.0, good, ids, r), -2);
  EXPECT_EQ(mesh_arc(pos, V2(1, 0), V2(1, 0), 1.0, good, ids, r), -3);
  EXPECT_EQ(mesh_arc(pos, V2(0, 0), V2(1, 0), 0.0, good, ids, r), -4);
  // An angle of 7 is more than one full turn, about 6.283.
  EXPECT_EQ(mesh_arc(pos, V2(0, 0), V2(1, 0), 7.0, good, ids, r), -4);
  EXPECT_EQ(mesh_arc(pos, V2(0, 0), V2(1, 0), kNaN, good, ids, r), -4);
  V3 const c(0, 0, 0), s(1, 0, 0);
  // The start lies on the axis through the centre, so the radius is 0 and the start is refused,
  // although it differs from the centre.
  EXPECT_EQ(mesh_arc(pos3, c, V3(0, 0, 2), 1.0, V3(0, 0, 1), good, ids, r), -3);
  EXPECT_EQ(mesh_arc(pos3, c, s, 1.0, V3(0, 0, 0), good, ids, r), -5);
  EXPECT_EQ(mesh_arc(pos3, c, s, 1.0, V3(kNaN, 0, 1), good, ids, r), -5);
  // Valid arguments now have to end in -199 from all three entry points, with nothing half
  // appended. The reset to 0 must follow, so that the failure does not carry over into later
  // allocations.
  numera::testing::fail_allocation_at(1, true);
  EXPECT_EQ(distribute(1, good, x, r), -199);
  EXPECT_EQ(mesh_segment(pos, V2(0, 0), V2(1, 0), good, ids, r), -199);
  EXPECT_EQ(mesh_arc(pos3, c, s, 1.0, V3(0, 0, 1), good, ids, r), -199);
  numera::testing::fail_allocation_at(0);
  EXPECT_TRUE(snap.unchanged());
}
