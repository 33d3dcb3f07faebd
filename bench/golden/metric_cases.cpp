// interpolate_metrics (sizes, 2D and 3D metrics) and the metric generators.
#include <cmath>

#include "golden/golden_cases.h"

namespace filum_golden {

namespace {

// Rises from 0 to 1 for a positive power, and needs n of at least 2. A power above 1 crowds the
// values near 0: with n = 3 and power 1.7 they are 0, about 0.31 and 1. A power below 1 spreads
// them out there instead.
Vec spaced(std::size_t n, double power) {
  Vec t(n);
  for (std::size_t k = 0; k < n; ++k) t[k] = std::pow(k / (n - 1.0), power);
  return t;
}

}  // namespace

void add_metric_cases(std::vector<Case>& c) {
  c.push_back({"interpolate_metrics/sizes", [] {
                 Vec const params = spaced(300, 1.7), sizes = graded_sizes(300, 0.1);
                 Vec targets = spaced(2000, 1.0);
                 // In sequence this target would be 1000/1999, about 0.5, so the targets step back
                 // here and jump forward again at the next one.
                 targets[1000] = 0.2;  // one step back: searched from where it stands
                 Vec out;
                 int const st = tavix::filum::interpolate_metrics(params, sizes, targets, out);
                 return Record().add(st).add(out);
               }});
  c.push_back({"interpolate_metrics/metrics2d_3d", [] {
                 Vec const params = spaced(300, 1.7), targets = spaced(2000, 0.8);
                 Record h;
                 // Both curves have 300 nodes, so one params vector serves them. The circle gives
                 // metrics of 3 rows, the helix of 6.
                 for (Pos const& curve : {circle(300), helix(300)}) {
                   Pos const metrics = tangent_metrics(curve, 0.1, 3.0);
                   Pos out;
                   h.add(tavix::filum::interpolate_metrics(params, metrics, targets, out)).metrics(out);
                 }
                 return h;
               }});
  c.push_back({"metrics_gen_aniso2d/directions", [] {
                 Pos const p = sine(500);
                 Pos dirs(2, 500);
                 // (1, cos x) is the tangent of y = sin x at each node. It is not normalised: its
                 // length varies between 1 and the square root of 2.
                 for (std::size_t k = 0; k < 500; ++k)
                   dirs(0, k) = 1, dirs(1, k) = std::cos(p(0, k));
                 Ids ids = chain(500);
                 Pos out;
                 int const st = tavix::filum::metrics_gen_aniso2d(dirs, ids, 0.02, 0.2, out);
                 // The second call reuses the filled out and swaps which of the two sizes is the
                 // larger. Both statuses are recorded, but only the metrics left by the second
                 // call.
                 int const again = tavix::filum::metrics_gen_aniso2d(dirs, ids, 0.1, 0.01, out);
                 return Record().add(st).add(again).metrics(out);
               }});
  c.push_back({"metrics_gen_aniso2d/edges", [] {
                 Pos const p = sine(500);
                 Conn const e = chain_edges(500);
                 Record h;
                 // Zero, a negative and a positive value are each run into a fresh out, and all
                 // three results go into one record in this order.
                 for (double s : {0.0, -3.0, 0.05}) {
                   Pos out;
                   h.add(tavix::filum::metrics_gen_aniso2d(p, e, s, out)).metrics(out);
                 }
                 return h;
               }});
  c.push_back({"metrics_gen_aniso3d/edges", [] {
                 Pos const p = helix(400);
                 Conn const e = chain_edges(400);
                 Record h;
                 for (double s : {0.0, -3.0, 0.05}) {
                   Pos out;
                   h.add(tavix::filum::metrics_gen_aniso3d(p, e, s, out)).metrics(out);
                 }
                 // The first size argument stays at -3.0 while the second takes zero, a negative
                 // and a positive value, which adds three more status and metric pairs to the
                 // record.
                 for (double s2 : {0.0, -5.0, 0.2}) {
                   Pos out;
                   h.add(tavix::filum::metrics_gen_aniso3d(p, e, -3.0, s2, out)).metrics(out);
                 }
                 return h;
               }});
}

}  // namespace filum_golden
