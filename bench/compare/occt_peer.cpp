// The workloads in OpenCASCADE: 2D curves of Geom2d (a NURBS as a 3D
// Geom_BSplineCurve), point distributions of GCPnts on their adaptors.
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GCPnts_UniformAbscissa.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Line.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <cmath>
#include <cstdio>
#include <gp_Ax2d.hxx>
#include <gp_Circ2d.hxx>
#include <type_traits>

#include "peers.h"

namespace filum_compare::occt_peer {

namespace {

constexpr double kPi = 3.14159265358979323846;

Point point_of(gp_Pnt2d const& p) { return {p.X(), p.Y()}; }

/// The points of `curve` at `params`, in order.
std::vector<Point> points_at(Geom2dAdaptor_Curve const& curve, std::vector<double> const& params) {
  std::vector<Point> points;
  points.reserve(params.size());
  for (double u : params) points.push_back(point_of(curve.Value(u)));
  return points;
}

/// Runs `mesh` timed; OpenCASCADE reports failures by exceptions, which
/// give no edges.
template <class Mesh>
std::vector<Edge> guarded(Clock& clock, Mesh mesh) {
  // A throw leaves mesh before its c.stop(), so the clock keeps whatever reading it had. The empty
  // edge list, not the time, marks the run as failed.
  try {
    return mesh(clock);
  } catch (Standard_Failure const& e) {
    std::fprintf(stderr, "OpenCASCADE: %s\n", e.GetMessageString());
    return {};
  }
}

// The curve parameters a GCPnts distribution found, in its own order. A distribution that is not
// done gives an empty list, which points_at turns into no points and chain_edges into no edges.
template <class Distribution>
std::vector<double> parameters(Distribution const& d) {
  std::vector<double> u;
  // GCPnts_TangentialDeflection has no IsDone(), so the check has to be dropped at compile time
  // for it; a plain if would not compile.
  if constexpr (!std::is_same_v<Distribution, GCPnts_TangentialDeflection>)
    if (!d.IsDone()) return u;
  u.reserve(static_cast<std::size_t>(d.NbPoints()));
  // Points are counted from 1 to NbPoints() inclusive, unlike the vector they go into.
  for (int k = 1; k <= d.NbPoints(); ++k) u.push_back(d.Parameter(k));
  return u;
}

// The points as the handle-held array that Geom2dAPI_Interpolate takes. The array runs from 1 to
// n, so points[k] lands at index k + 1.
Handle(TColgp_HArray1OfPnt2d) pole_array(std::vector<Point> const& points) {
  Handle(TColgp_HArray1OfPnt2d) poles =
      new TColgp_HArray1OfPnt2d(1, static_cast<int>(points.size()));
  for (std::size_t k = 0; k < points.size(); ++k)
    poles->SetValue(static_cast<int>(k + 1), gp_Pnt2d(points[k].x, points[k].y));
  return poles;
}

/// The polyline as a B-spline of degree 1, knots at the chord lengths.
Handle(Geom2d_BSplineCurve) degree_one(std::vector<Point> const& points) {
  int const n = static_cast<int>(points.size());
  TColgp_Array1OfPnt2d poles(1, n);
  TColStd_Array1OfReal knots(1, n);
  TColStd_Array1OfInteger mults(1, n);
  // Running chord length, which becomes the knot of each point: (0,0), (3,4), (3,10) give the
  // knots 0, 5, 11. Each span is then traversed at unit speed, and the parameter equals the length
  // along the polyline.
  double s = 0;
  for (int k = 1; k <= n; ++k) {
    Point const& p = points[static_cast<std::size_t>(k - 1)];
    if (k > 1)
      s += std::hypot(p.x - points[static_cast<std::size_t>(k - 2)].x,
                      p.y - points[static_cast<std::size_t>(k - 2)].y);
    poles.SetValue(k, gp_Pnt2d(p.x, p.y));
    // Knots must strictly increase, so consecutive points have to be distinct; a repeated point
    // would give a repeated knot, which the B-spline constructor rejects by an exception.
    knots.SetValue(k, s);
    // Multiplicity 2 (degree + 1) at the ends clamps the curve to the first and last point. The
    // multiplicities must sum to poles + degree + 1: for three points, 2 + 1 + 2 = 5 = 3 + 1 + 1.
    mults.SetValue(k, k == 1 || k == n ? 2 : 1);
  }
  return new Geom2d_BSplineCurve(poles, knots, mults, 1);
}

/// The NURBS as OpenCASCADE holds it: distinct knots with multiplicities.
Handle(Geom_BSplineCurve) bspline_of(Nurbs const& c) {
  int const n = static_cast<int>(c.poles.size());
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int k = 1; k <= n; ++k) {
    Point3 const& p = c.poles[static_cast<std::size_t>(k - 1)];
    poles.SetValue(k, gp_Pnt(p.x, p.y, p.z));
    // The ones only fill the array for a curve without weights; the rational constructor at the
    // end is the one that reads it.
    weights.SetValue(k, c.weights.empty() ? 1.0 : c.weights[static_cast<std::size_t>(k - 1)]);
  }
  std::vector<double> distinct;
  std::vector<int> mults;
  // Equal neighbours in the flat knot vector are merged. The 12 knots of the W5 circle become 0,
  // 0.25, 0.5, 0.75, 1 with multiplicities 3, 2, 2, 2, 3, which again sum to 9 poles + 2 + 1.
  c.distinct_knots(distinct, mults);
  int const m = static_cast<int>(distinct.size());
  TColStd_Array1OfReal knots(1, m);
  TColStd_Array1OfInteger multiplicities(1, m);
  for (int k = 1; k <= m; ++k) {
    knots.SetValue(k, distinct[static_cast<std::size_t>(k - 1)]);
    multiplicities.SetValue(k, mults[static_cast<std::size_t>(k - 1)]);
  }
  if (c.weights.empty()) return new Geom_BSplineCurve(poles, knots, multiplicities, c.degree);
  return new Geom_BSplineCurve(poles, weights, knots, multiplicities, c.degree);
}

/// The points of `curve` at `params`, in order.
std::vector<Point3> points_at(GeomAdaptor_Curve const& curve, std::vector<double> const& params) {
  std::vector<Point3> points;
  points.reserve(params.size());
  for (double u : params) {
    gp_Pnt const p = curve.Value(u);
    points.push_back({p.X(), p.Y(), p.Z()});
  }
  return points;
}

// A non-periodic cubic through the points, with 1e-12 as the distance under which neighbouring
// points count as coincident. Perform() must come before Curve(), which throws if the
// interpolation failed; guarded turns that into no edges.
Handle(Geom2d_BSplineCurve) interpolating_cubic(std::vector<Point> const& points) {
  Geom2dAPI_Interpolate interpolate(pole_array(points), Standard_False, 1e-12);
  interpolate.Perform();
  return interpolate.Curve();
}

}  // namespace

std::vector<Variant> graded_segment(double h0, double h1, std::size_t n) {
  // Ratio of neighbouring lengths, such that n lengths grow by h1 / h0 from first to last. With h1
  // / h0 = 16 and n = 5 it is 2, the first length below is 1/31, and the lengths are 1, 2, 4, 8,
  // 16 over 31. It needs n of at least 2 and h0 different from h1, since a ratio of 1 makes the
  // first length 0 / 0.
  double const ratio = std::pow(h1 / h0, 1.0 / static_cast<double>(n - 1));
  return {
      {"OpenCASCADE", "line, AbscissaPoint at each node of the progression",
       [=](Clock& clock) {
         return guarded(clock, [&](Clock& c) {
           c.start();
           Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(0, 0), gp_Dir2d(1, 0));
           Geom2dAdaptor_Curve curve(line, 0.0, 1.0);
           std::vector<double> u;
           u.reserve(n + 1);
           // Lengths h, h r, h r^2, .. summing to 1.
           double const first = (ratio - 1) / (std::pow(ratio, static_cast<double>(n)) - 1);
           double s = 0, h = first;
           // Both end parameters are written as constants and only the n - 1 inner ones are
           // computed, so rounding in the running sum cannot move the ends of the segment.
           u.push_back(0.0);
           for (std::size_t k = 1; k < n; ++k, h *= ratio) {
             s += h;
             // Solves for the parameter at arc length s from parameter 0. The line has unit speed,
             // so the answer is s itself up to tolerance; the cost of the general call is what
             // gets timed.
             u.push_back(GCPnts_AbscissaPoint(curve, s, 0.0).Parameter());
           }
           u.push_back(1.0);
           std::vector<Point> const p = points_at(curve, u);
           // The clock stops before chain_edges, since a Runner builds its edges untimed.
           c.stop();
           return chain_edges(p);
         });
       }},
      {"OpenCASCADE", "line, UniformAbscissa (n + 1 points)",
       [=](Clock& clock) {
         return guarded(clock, [&](Clock& c) {
           c.start();
           Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(0, 0), gp_Dir2d(1, 0));
           Geom2dAdaptor_Curve curve(line, 0.0, 1.0);
           // The spacing is equal, so this variant matches the graded one in element count but
           // does not follow h0 and h1.
           GCPnts_UniformAbscissa d(curve, static_cast<int>(n + 1));
           std::vector<Point> const p = points_at(curve, parameters(d));
           c.stop();
           return chain_edges(p);
         });
       }},
  };
}

std::vector<Variant> polyline(std::vector<Point> const& points, std::size_t m, double) {
  // The reference capture lasts only until polyline returns, but the inner [=] copies the points
  // into the runner, which can therefore outlive the caller's vector.
  auto uniform = [&points, m](Handle(Geom2d_BSplineCurve) (*make)(std::vector<Point> const&)) {
    return [=](Clock& clock) {
      return guarded(clock, [&](Clock& c) {
        c.start();
        Geom2dAdaptor_Curve curve(make(points));
        GCPnts_UniformAbscissa d(curve, static_cast<int>(m + 1));
        std::vector<Point> const p = points_at(curve, parameters(d));
        c.stop();
        return chain_edges(p);
      });
    };
  };
  // An interpolating cubic through the points fares no better: the
  // abscissa computation over 10^6 spans dominates either way (134 s).
  return {
      {"OpenCASCADE", "degree-1 B-spline, UniformAbscissa", uniform(degree_one)},
  };
}

// The third argument, the size limit, is unnamed because neither distribution here is given one.
std::vector<Variant> spline(std::vector<Point> const& points, double tolerance, double) {
  return {
      {"OpenCASCADE", "interpolating cubic, QuasiUniformDeflection",
       [=](Clock& clock) {
         return guarded(clock, [&](Clock& c) {
           c.start();
           // Building the interpolant counts as meshing time, as the input is bare points.
           Geom2dAdaptor_Curve curve(interpolating_cubic(points));
           GCPnts_QuasiUniformDeflection d(curve, tolerance);
           std::vector<Point> const p = points_at(curve, parameters(d));
           c.stop();
           return chain_edges(p);
         });
       }},
      {"OpenCASCADE", "interpolating cubic, TangentialDeflection",
       [=](Clock& clock) {
         return guarded(clock, [&](Clock& c) {
           c.start();
           Geom2dAdaptor_Curve curve(interpolating_cubic(points));
           // The angle does not limit (a chord of sag 1e-4 on the tightest
           // circle turns by 0.03 rad); the sag does.
           GCPnts_TangentialDeflection d(curve, 1.0, tolerance);
           std::vector<Point> const p = points_at(curve, parameters(d));
           c.stop();
           return chain_edges(p);
         });
       }},
  };
}

std::vector<TunedVariant> nurbs(Nurbs const& curve) {
  // Each run builds the B-spline from the poles, as a reader of the CAD
  // file would, and evaluates the points of the parameters it returns.
  auto distribution = [curve](auto make) {
    // Returns nodes rather than edges, so it handles exceptions itself instead of going through
    // guarded.
    return [=](Clock& clock, double e) {
      clock.start();
      std::vector<Point3> p;
      try {
        GeomAdaptor_Curve const adaptor(bspline_of(curve));
        p = points_at(adaptor, parameters(make(adaptor, e)));
      } catch (Standard_Failure const& failure) {
        std::fprintf(stderr, "OpenCASCADE: %s\n", failure.GetMessageString());
        p.clear();
      }
      // Placed after the catch, so a failed run also gets a reading; its empty node list is what
      // tells the search to discard that e.
      clock.stop();
      return p;
    };
  };
  return {
      {"OpenCASCADE", "B-spline, TangentialDeflection", "curvature deflection e, angle 0.5",
       distribution([](GeomAdaptor_Curve const& c, double e) {
         // The angle does not limit: a chord of sag e on a circle of radius
         // r turns by 2 sqrt(2 e / r), under 0.1 here, and angles from 0.05
         // to 1.5 gave the same points on every W5 curve.
         return GCPnts_TangentialDeflection(c, 0.5, e);
       })},
      {"OpenCASCADE", "B-spline, QuasiUniformDeflection", "deflection e",
       distribution([](GeomAdaptor_Curve const& c, double e) {
         // Whatever bound OpenCASCADE keeps for e does not affect the comparison, because the
         // caller judges each e by the measured deviation.
         return GCPnts_QuasiUniformDeflection(c, e);
       })},
  };
}

std::vector<Variant> circle(unsigned m) {
  auto make = [] {
    // The explicit Handle makes the lambda return an owning handle instead of a raw pointer.
    return Handle(Geom2d_Circle)(
        new Geom2d_Circle(gp_Circ2d(gp_Ax2d(gp_Pnt2d(0, 0), gp_Dir2d(1, 0)), 1.0)));
  };
  return {
      {"OpenCASCADE", "circle, UniformAbscissa (m + 1 points)",
       [=](Clock& clock) {
         return guarded(clock, [&](Clock& c) {
           c.start();
           // Without bounds the adaptor covers the whole period, so the first and last of the m +
           // 1 points coincide and close the ring of m edges.
           Geom2dAdaptor_Curve curve(make());
           GCPnts_UniformAbscissa d(curve, static_cast<int>(m + 1));
           std::vector<Point> const p = points_at(curve, parameters(d));
           c.stop();
           return chain_edges(p);
         });
       }},
      {"OpenCASCADE", "circle, Value at m + 1 equal parameters",
       [=](Clock& clock) {
         return guarded(clock, [&](Clock& c) {
           c.start();
           Handle(Geom2d_Circle) circle = make();
           std::vector<Point> p(m + 1);
           // On a circle equal parameters give equal arcs, so no abscissa search is needed. The
           // product is a double before the division, so k / m is never an integer quotient: m = 4
           // gives 0, pi/2, pi, 3pi/2, 2pi. m must be at least 1.
           for (unsigned k = 0; k <= m; ++k) p[k] = point_of(circle->Value(2 * kPi * k / m));
           c.stop();
           return chain_edges(p);
         });
       }},
  };
}

}  // namespace filum_compare::occt_peer
