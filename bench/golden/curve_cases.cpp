// Curve quantities: discrete and parametric curvatures, normals, spline
// points and placement of nodes on a parametrised polyline.
#include <cfloat>
#include <cmath>

#include "golden/golden_cases.h"

namespace filum_golden {

// Appends five cases to c, each a name paired with a capture-free lambda that builds its inputs,
// calls the library and returns a Record of statuses and outputs. Pushing a case runs nothing; the
// work happens when run() is called. Saved results are matched by name, so a renamed case is
// reported as both NEW and MISSING.
void add_curve_cases(std::vector<Case>& c) {
  c.push_back({"curvatures/circle_helix", [] {
                 Pos const p2 = circle(3001, 2.5), p3 = helix(2001);
                 Vec k2, k3;
                 int const s2 = tavix::filum::curvatures(p2, chain(3001), k2);
                 int const s3 = tavix::filum::curvatures(p3, chain(2001), k3);
                 return Record().add(s2).add(k2).add(s3).add(k3);
               }});
  c.push_back({"parametric_curvatures/helix", [] {
                 std::size_t const n = 1000;
                 Pos const p = helix(n);
                 Vec params(n);
                 Pos d(3, n);
                 for (std::size_t k = 0; k < n; ++k) {
                   double const a = 6 * 3.14159265358979323846 * k / (n - 1.0);
                   params[k] = a;
                   // Derivative of (cos a, sin a, 0.1 a) with respect to a, so it must change
                   // together with the parameter stored above; at a = 0 it is (0, 1, 0.1).
                   d(0, k) = -std::sin(a), d(1, k) = std::cos(a), d(2, k) = 0.1;
                 }
                 Vec out;
                 int const st = tavix::filum::parametric_curvatures(params, chain_edges(n), d, out);
                 return Record().add(st).add(out);
               }});
  c.push_back({"normals/sine", [] {
                 Pos const p = sine(1500);
                 Conn const e = chain_edges(1500);
                 Record h;
                 // The flag w < 0 follows the sign: false for 1.0 and DBL_MAX, true for the two
                 // negative values.
                 for (double w : {1.0, -0.5, DBL_MAX, -DBL_MAX}) {
                   Pos out;
                   h.add(tavix::filum::normals(p, e, w, w < 0, out)).add(out);
                 }
                 return h;
               }});
  c.push_back({"spline_point/sine", [] {
                 Pos const p2 = sine(50), p3 = helix(50);
                 Record h;
                 // Starting at 1 keeps the unsigned i - 1 from wrapping; stopping at 47 keeps i +
                 // 2 within the 50 nodes.
                 for (unsigned i = 1; i + 2 < 50; ++i)
                   for (double t : {0.0, 0.3, 0.5, 0.99, 1.2}) {
                     tavix::vector_fixed<double, 2> q2;
                     tavix::vector_fixed<double, 3> q3;
                     h.add(tavix::filum::spline_point(p2, i - 1, i, i + 1, i + 2, t, q2));
                     // The first index repeats i, the form a chain's free end takes, while the 2D
                     // call has four distinct nodes.
                     h.add(tavix::filum::spline_point(p3, i, i, i + 1, i + 2, t, q3));
                     h.add(q2[0]).add(q2[1]).add(q3[0]).add(q3[1]).add(q3[2]);
                   }
                 return h;
               }});
  c.push_back({"interpolate_coordinates/sine", [] {
                 std::size_t const n = 800, m = 3000;
                 Pos p = sine(n);
                 Pos all(2, n + m);
                 for (std::size_t k = 0; k < n; ++k) all(0, k) = p(0, k), all(1, k) = p(1, k);
                 Vec params(n), new_params(m);
                 Ids new_ids(m);
                 // The square root makes the spacing uneven: the first step is about 0.035, the
                 // last about 0.0006.
                 for (std::size_t k = 0; k < n; ++k) params[k] = std::sqrt(k / (n - 1.0));
                 for (std::size_t k = 0; k < m; ++k) {
                   // Evenly spaced with both ends included, so the first and last new parameters
                   // equal those of the end nodes, 0 and 1.
                   new_params[k] = k / (m - 1.0);
                   new_ids[k] = static_cast<unsigned>(n + k);
                 }
                 int const st = tavix::filum::interpolate_coordinates(all, chain(n), params,
                                                                      new_ids, new_params);
                 // The whole matrix is recorded, so a change to the 800 input columns would show
                 // too.
                 return Record().add(st).add(all);
               }});
}

}  // namespace filum_golden
