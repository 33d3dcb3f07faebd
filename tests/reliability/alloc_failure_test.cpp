// The allocation-failure sweep over every exported function: on a
// representative input, each storage allocation of the call in turn is made
// to fail. Every such run must report -199 with the caller's data as it was
// (or the partial result the function documents), or succeed with the full
// result; none may leak.
#include <filum.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "common/snapshot.h"
#include "reliability/alloc_sweep.h"

namespace {

using filum_test::Digest;
using filum_test::ids;
using filum_test::matrix;
using filum_test::SweepResult;
using filum_test::sweep_allocations;
using filum_test::vec;

struct SweepCase {
  std::string name;
  std::function<SweepResult()> run;
  // Allocation points the call must at least have (0: it need not allocate).
  std::uint64_t least_points;
};

// ---------------------------------------------------------------------------
// Curve geometry
// ---------------------------------------------------------------------------

struct InterpolateFixture {
  tavix::dense2D<double> pos = matrix(2, {0, 0, 1, 0, 1, 1, 9, 9, 9, 9});
  tavix::dense1D<unsigned int, 8> line = ids({0, 1, 2});
  tavix::dense1D<double, 8> params = vec<double>({0, 0.5, 1});
  tavix::dense1D<unsigned int, 8> movers = ids({3, 4});
  tavix::dense1D<double, 8> at = vec<double>({0.25, 0.75});
};

SweepResult sweep_interpolate_coordinates() {
  return sweep_allocations(
      [] { return InterpolateFixture(); },
      [](InterpolateFixture& f) {
        return tavix::filum::interpolate_coordinates(f.pos, f.line, f.params, f.movers, f.at);
      },
      [](InterpolateFixture const& f, Digest& d) { d.add(f.pos); });
}

std::vector<SweepCase> cases() {
  return {
      {"interpolate_coordinates", sweep_interpolate_coordinates, 0},
  };
}

class AllocationSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(AllocationSweep, EveryFailureIsReportedAndHarmless) {
  SweepResult const r = GetParam().run();
  EXPECT_GE(r.points, GetParam().least_points);
  // The count of allocation points swept, for the reliability report.
  std::cout << "sweep " << GetParam().name << ": " << r.points << " allocation points, "
            << r.absorbed << " absorbed\n";
}

INSTANTIATE_TEST_SUITE_P(Exported, AllocationSweep, ::testing::ValuesIn(cases()),
                         [](::testing::TestParamInfo<SweepCase> const& info) {
                           return info.param.name;
                         });

}  // namespace
