// Every exported family called from many threads at once on shared read-only
// inputs (some passed as views or shallow copies of one container, so their
// reference counts move from several threads), each thread with outputs of
// its own; every result must equal the single-threaded one. Run under
// ThreadSanitizer in CI.
#include <filum.h>

#include "common/snapshot.h"
#include "reliability/concurrency.h"

namespace {

using filum_test::Digest;
using filum_test::ids;
using filum_test::Job;
using filum_test::matrix;
using filum_test::vec;

constexpr unsigned kThreads = 8;
constexpr unsigned kRounds = 20;

// Shared inputs: a 2D polyline with parameters, read by every thread.
struct Shared {
  tavix::dense2D<double> pos2 = matrix(2, {0, 0, 1, 0, 2, 1, 3, 3, 4, 3, 5, 2});
  tavix::dense1D<unsigned int, 8> line = ids({0, 1, 2, 3, 4, 5});
  tavix::dense1D<double, 8> params = vec<double>({0, 0.2, 0.4, 0.6, 0.8, 1});
};

std::vector<Job> jobs(Shared const& s) {
  std::vector<Job> out;
  out.push_back({"interpolate_coordinates", [&s] {
                   tavix::dense2D<double> pos;
                   pos.copy(s.pos2);
                   tavix::dense1D<unsigned int, 8> line;
                   line.shallow_copy(s.line);
                   auto const movers = ids({1, 2, 3});
                   auto const at = vec<double>({0.1, 0.5, 0.95});
                   int const st = tavix::filum::interpolate_coordinates(
                       pos, line, s.params.sub_vector(0, 6), movers, at);
                   return Digest(false).add(st).add(pos);
                 }});
  return out;
}

TEST(Concurrency, EveryFamilyFromEightThreadsMatchesOneThread) {
  Shared const shared;
  run_concurrently(jobs(shared), kThreads, kRounds);
}

}  // namespace
