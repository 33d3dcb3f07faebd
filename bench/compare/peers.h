// The workloads' variants for the two peers, Gmsh (gmsh_peer.cpp) and
// OpenCASCADE (occt_peer.cpp), and what a variant is.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "quality.h"

namespace filum_compare {

/// Times the part of a run between start() and stop().
class Clock {
 public:
  void start() { t0_ = std::chrono::steady_clock::now(); }
  void stop() {
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
  }
  double seconds() const { return seconds_; }

 private:
  std::chrono::steady_clock::time_point t0_;
  double seconds_ = 0;
};

/// One run of a mesher: its timed part between clock.start() and
/// clock.stop(), then the edges it made, read back untimed.
using Runner = std::function<std::vector<Edge>(Clock&)>;

struct Variant {
  std::string tool, name;
  Runner run;
};

// Each peer offers the same four workloads:
//   graded_segment  the unit segment [(0,0), (1,0)] under a size growing
//                   linearly from h0 to h1, n elements by filum's count
//   polyline        the polyline through `points` to m elements of size h
//   spline          a curve through `points` within a chordal tolerance,
//                   sizes at most `size`
//   circle          the full unit circle in m elements
namespace gmsh_peer {
std::vector<Variant> graded_segment(double h0, double h1, std::size_t n);
std::vector<Variant> polyline(std::vector<Point> const& points, std::size_t m, double h);
std::vector<Variant> spline(std::vector<Point> const& points, double tolerance, double size);
std::vector<Variant> circle(unsigned m);
}  // namespace gmsh_peer

namespace occt_peer {
std::vector<Variant> graded_segment(double h0, double h1, std::size_t n);
std::vector<Variant> polyline(std::vector<Point> const& points, std::size_t m, double h);
std::vector<Variant> spline(std::vector<Point> const& points, double tolerance, double size);
std::vector<Variant> circle(unsigned m);
}  // namespace occt_peer

/// One run of a mesher on a NURBS curve at a setting e > 0 (the larger,
/// the coarser; what e sets is the variant's `setting`): its timed part
/// between clock.start() and clock.stop(), then the nodes in order along
/// the curve (a closed curve's first node repeated at the end), read back
/// untimed. No nodes: the run failed.
using ChainRunner = std::function<std::vector<Point3>(Clock&, double)>;

struct TunedVariant {
  std::string tool, name, setting;
  ChainRunner run;
};

// Each peer's variants for a NURBS curve under a chordal tolerance.
namespace gmsh_peer {
std::vector<TunedVariant> nurbs(Nurbs const& curve);
}  // namespace gmsh_peer

namespace occt_peer {
std::vector<TunedVariant> nurbs(Nurbs const& curve);
}  // namespace occt_peer

namespace gmsh_peer {
/// Gmsh keeps a global state: set up once, quiet, and torn down at the end.
void start();
void finish();
}  // namespace gmsh_peer

}  // namespace filum_compare
