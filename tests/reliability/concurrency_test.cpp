// Every exported family called from many threads at once on shared read-only
// inputs (some passed as views or shallow copies of one container, so their
// reference counts move from several threads), each thread with outputs of
// its own; every result must equal the single-threaded one. Run under
// ThreadSanitizer in CI.
#include <filum.h>

#include <cfloat>
#include <string>

#include "common/snapshot.h"
#include "reliability/concurrency.h"

namespace {

using filum_test::Digest;
using filum_test::ids;
using filum_test::Job;
using filum_test::matrix;
using filum_test::vec;
using Ids = tavix::dense1D<unsigned int, 8>;
using Reals = tavix::dense1D<double, 8>;
using Coords = tavix::dense2D<double>;
using Edges = tavix::dense2D<unsigned int>;
using V2 = tavix::vector_fixed<double, 2>;
using V3 = tavix::vector_fixed<double, 3>;

// With the 14 jobs listed below, 8 threads and 10 rounds make 1120 concurrent runs on top of the
// 14 reference runs. Thread t starts at job t % 14, so the eight threads begin on eight different
// jobs.
constexpr unsigned kThreads = 8;
constexpr unsigned kRounds = 10;

/// The inputs every thread reads: a bent 2D and 3D polyline with parameters,
/// sizes and edges, kept inside larger matrices so that the calls see views
/// with an offset and a leading dimension above their row count.
struct Shared {
  // Rows 0 and 3 hold 9s as padding around the coordinates, so a call that ignored the row offset
  // or the leading dimension would pick up a 9 and give a different result.
  Coords frame2 = matrix(4, {9, 0, 0, 9, 9, 1, 0, 9, 9, 2, 1, 9, 9, 3, 3, 9, 9, 4, 3, 9,
                             9, 5, 2, 9});
  // Rows 1 and 2 of all six columns: the points (0,0), (1,0), (2,1), (3,3), (4,3), (5,2). The
  // initializer reads frame2, so this member must stay declared after it.
  Coords pos2 = frame2.sub_matrix(1, 0, 2, 6);
  Coords pos3 = matrix(3, {0, 0, 0, 1, 0, 0.5, 2, 1, 1, 3, 3, 1, 4, 3, 0, 5, 2, 0});
  Ids line_storage = ids({99, 0, 1, 2, 3, 4, 5});
  // Skips the leading 99, which is no valid column, and leaves ids 0 to 5. Like pos2, it depends
  // on being declared after its storage.
  Ids line = line_storage.sub_vector(1, 6);
  Reals params = vec<double>({0, 0.2, 0.4, 0.6, 0.8, 1});
  Reals sizes = vec<double>({0.3, 0.2, 0.25, 0.4, 0.3, 0.2});
  // Edge j joins points j and j + 1, so the five edges describe the same chain as the six ids of
  // line.
  Edges edges = [] {
    Edges e(2, 5);
    for (unsigned j = 0; j < 5; ++j) {
      e(0, j) = j;
      e(1, j) = j + 1;
    }
    return e;
  }();
};

/// A private, writable copy of a shared matrix (the shared one is only read).
template <class T>
tavix::dense2D<T> own(tavix::dense2D<T> const& m) {
  tavix::dense2D<T> c;
  // A failed copy is recorded but does not stop the job, which goes on with whatever c holds.
  EXPECT_TRUE(c.copy(m));
  return c;
}
template <class T>
tavix::dense1D<T, 8> own(tavix::dense1D<T, 8> const& v) {
  tavix::dense1D<T, 8> c;
  EXPECT_TRUE(c.copy(v));
  return c;
}

// The lambdas here and in the other groups keep only a reference to s, so the Shared object must
// outlive every job and every thread that runs one.
std::vector<Job> frame_jobs(Shared const& s) {
  using namespace tavix::filum;
  return {
      {"connectivity",
       [&s] {
         Ids line;
         // The shallow copy is made inside the job, so that threads take and drop references to
         // one storage block at the same time; a deep copy would not exercise that.
         line.shallow_copy(s.line);
         Edges e2, e3, split;
         int st = indices_to_connectE2(line, e2);
         st += indices_to_connectE3(line.sub_vector(0, 5), e3);
         st += E3_to_2E2(e3, split);
         Coords pos = own(s.pos2);
         Edges conv = own(s.edges);
         st += convert_E2(pos, conv, 2);
         // Comparing digests alone would let a job that fails the same way in every run match its
         // reference; this check makes such a failure visible.
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(e2).add(e3).add(split).add(pos).add(conv);
       }},
      {"flip_reorient",
       [&s] {
         Edges flipped = own(s.edges);
         int st = flip(flipped);
         // The chain with edge 2 reversed, and its adjacency: row 0 the edge
         // across each edge's end node, row 1 across its start node.
         Edges e = own(s.edges);
         // Edge 2 turns from (2,3) into (3,2). Both values are read from the shared edges, so no
         // temporary is needed for the swap.
         e(0, 2) = s.edges(1, 2);
         e(1, 2) = s.edges(0, 2);
         // The largest 32-bit unsigned value marks a chain end that has no neighbour.
         constexpr unsigned none = 4294967295u;
         Edges nb(2, 5);
         // Worked out after the reversal: edge 2 is now (3,2), so its end node 2 leads to edge 1
         // and its start node 3 to edge 3. Edge 1 ends at node 2 and so still points to edge 2.
         // Changing which edge is reversed means redoing both tables.
         unsigned const across_end[5] = {1, 2, 1, 4, none};
         unsigned const across_start[5] = {none, 0, 3, 2, 3};
         for (unsigned j = 0; j < 5; ++j) {
           nb(0, j) = across_end[j];
           nb(1, j) = across_start[j];
         }
         int const reversed = mesh_reorient(e, nb, 0, 1);
         // At least one edge has to be reversed, otherwise the job would agree with its reference
         // without having done any work.
         EXPECT_GT(reversed, 0);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(flipped).add(reversed).add(e).add(nb);
       }},
      {"sort_length",
       [&s] {
         Reals keys = own(s.sizes);
         Ids values = own(s.line);
         // The keys contain 0.3 and 0.2 twice each, so the digest of values also requires equal
         // keys to come out in the same order on every run.
         int st = sort(keys, values);
         double by_ids = 0, by_edges = 0;
         st += length(s.pos3, s.line, by_ids);
         st += length(s.pos2, s.edges, by_edges);
         EXPECT_EQ(st, 0);
         // The outcome enters the digest as 1 or 0 and is not asserted, so it is held only to the
         // answer of the reference run.
         bool const versioned = std::string(version()) == "4.8.0.0";
         return Digest(false).add(st).add(keys).add(values).add(by_ids).add(by_edges)
             .add(versioned ? 1 : 0);
       }},
  };
}

std::vector<Job> curve_jobs(Shared const& s) {
  using namespace tavix::filum;
  return {
      {"curvatures",
       [&s] {
         Reals k, pk;
         int st = curvatures(s.pos2, s.line, k);
         st += parametric_curvatures(s.params, s.edges, s.pos2, pk);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(k).add(pk);
       }},
      {"normals",
       [&s] {
         Coords n, longest;
         int st = normals(s.pos2, s.edges, 1.0, true, n);
         st += normals(s.pos2, s.edges, DBL_MAX, false, longest);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(n).add(longest);
       }},
      {"interpolate_coordinates",
       [&s] {
         Coords pos = own(s.pos2);
         Ids const movers = ids({1, 2, 3});
         // One parameter per mover, each strictly between two entries of params: 0.1 lies in 0 to
         // 0.2, 0.5 in 0.4 to 0.6 and 0.95 in 0.8 to 1.
         Reals const at = vec<double>({0.1, 0.5, 0.95});
         int const st = interpolate_coordinates(pos, s.line, s.params, movers, at);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(pos);
       }},
      {"spline_point",
       [&s] {
         V2 p2;
         V3 p3;
         int st = spline_point(s.pos2, 0, 1, 2, 3, 0.4, p2);
         // Repeating id 3 stands in for the point after the last one, as at the end of a curve.
         st += spline_point(s.pos3, 1, 2, 3, 3, 0.6, p3);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(p2).add(p3);
       }},
  };
}

std::vector<Job> extrude_jobs(Shared const& s) {
  using namespace tavix::filum;
  return {
      {"extrude_translate",
       [&s] {
         Coords pos = own(s.pos2);
         Ids out;
         int st = extrude_translate(pos, V2(0, 5), V2(3, 1), 7u, out);
         // Works on pos as the first call left it, so the order of the two calls is part of the
         // expected result.
         st += extrude_translate(pos, 2u, V2(0, -2), 0.1, 0.4, true, out);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(pos).add(out);
       }},
      {"extrude_rotate",
       [&s] {
         Coords pos = own(s.pos3);
         Ids out;
         int st = extrude_rotate(pos, 3u, V3(0, 0, 0), V3(0, 0.5, 1.5), 9u, out);
         st += extrude_rotate(pos, V3(2, 0, 0), V3(0, 0, 0), V3(1, 1, 0), 0.2, 0.5, false, out);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(pos).add(out);
       }},
      {"subdivide",
       [&s] {
         // Both arrays are passed as writable arguments and enter the digest afterwards, hence
         // private copies instead of the shared ones.
         Reals params = own(s.params), sizes = own(s.sizes);
         Ids out;
         int const st = subdivide(params, sizes, s.line, true, false, 1, 1000, out);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(params).add(sizes).add(out);
       }},
  };
}

std::vector<Job> line_jobs(Shared const& s) {
  using namespace tavix::filum;
  return {
      {"mesh_line",
       [&s] {
         Coords pos = own(s.pos2);
         Ids out;
         // Each call gets its own parameter and size outputs, so that the digest covers all three
         // calls even though pos and out are reused.
         Reals params, sizes, params2, sizes2;
         int st = mesh_line(pos, s.line, s.params, s.sizes, false, 1, 1000, 0.05, 0.0, out,
                            params, sizes);
         st += mesh_line(pos, s.line, s.sizes, true, 2, 1000, -0.01, 0.05, out, params2, sizes2);
         Coords metrics(3, 6, 0.0), out_metrics;
         // Each column holds a symmetric 2x2 metric with 25 on the diagonal and 0 off it, which
         // corresponds to a uniform edge length of 1/sqrt(25) = 0.2.
         for (std::size_t j = 0; j < 6; ++j) metrics(0, j) = metrics(2, j) = 25;
         Reals params3;
         st += mesh_line(pos, s.line, metrics, false, 1, 1000, 0.0, 0.0, out, params3,
                         out_metrics);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(pos).add(out).add(params).add(sizes).add(params2)
             .add(sizes2).add(params3).add(out_metrics);
       }},
      {"mesh_straight",
       [&s] {
         Coords pos = own(s.pos3);
         Ids out;
         int st = mesh_straight(pos, s.line, s.sizes, true, out);
         // Still indexes pos with ids 0 to 5, so it relies on the previous call keeping those
         // columns.
         st += mesh_straight(pos, s.line, 30u, false, out);
         st += mesh_straight(pos, 0u, 5u, 0.1, 0.5, false, out);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(pos).add(out);
       }},
  };
}

std::vector<Job> spline_and_metric_jobs(Shared const& s) {
  using namespace tavix::filum;
  return {
      {"mesh_spline",
       [&s] {
         Coords pos = own(s.pos2);
         // The end ids are doubled so that the first and last segments also have a point on either
         // side; sizes below doubles its end values to keep one entry per id.
         Ids const chain = ids({0, 0, 1, 2, 3, 4, 5, 5});
         Reals const sizes = vec<double>({0.3, 0.3, 0.2, 0.25, 0.4, 0.3, 0.2, 0.2});
         Ids out;
         Reals params, out_sizes;
         double deviation = 0;
         int st = mesh_spline(pos, chain, sizes, false, 1, 1000, 0.01, 0.0, 0.5, 0.3, out,
                              params, out_sizes, deviation);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(pos).add(out).add(params).add(out_sizes)
             .add(deviation);
       }},
      {"metrics",
       [&s] {
         Reals targets = vec<double>({0.1, 0.5, 0.9});
         Reals sizes;
         int st = interpolate_metrics(s.params, s.sizes, targets, sizes);
         Coords field(3, 6, 0.0), at;
         // The diagonal grows from 1 in column 0 to 6 in column 5, so the interpolated metric
         // depends on which interval a target falls in.
         for (std::size_t j = 0; j < 6; ++j) field(0, j) = field(2, j) = 1.0 + j;
         st += interpolate_metrics(s.params, field, targets, at);
         Coords m2, m3, bend;
         st += metrics_gen_aniso2d(s.pos2, s.line, 0.5, 0.1, m2);
         st += metrics_gen_aniso2d(s.pos2, s.edges, -0.5, m2);
         st += metrics_gen_aniso3d(s.pos3, s.edges, 0.2, m3);
         st += metrics_gen_aniso3d(s.pos3, s.edges, -0.3, 0.2, bend);
         EXPECT_EQ(st, 0);
         return Digest(false).add(st).add(sizes).add(at).add(m2).add(m3).add(bend);
       }},
  };
}

// Copies the jobs of all groups into one list. The copied functions still refer to the same
// Shared, and the list order decides which job each thread starts with.
std::vector<Job> all_jobs(Shared const& s) {
  std::vector<Job> jobs;
  for (auto const& group : {frame_jobs(s), curve_jobs(s), extrude_jobs(s), line_jobs(s),
                            spline_and_metric_jobs(s)})
    jobs.insert(jobs.end(), group.begin(), group.end());
  return jobs;
}

TEST(Concurrency, EveryFamilyFromEightThreadsMatchesOneThread) {
  // Declared const and before the jobs are built; it stays alive until run_concurrently has joined
  // its threads and returned.
  Shared const shared;
  run_concurrently(all_jobs(shared), kThreads, kRounds);
}

}  // namespace
