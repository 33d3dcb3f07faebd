// filum spline: mesh the smooth spline through the points with the curve
// front end: the chord-tangent spline, or the C2 cubic with --c2.
#include "run.h"

namespace filum_cli {

int run_spline(Command const& command, Arguments const& args) {
  return run_curve(
      command, args,
      args.has("c2") ? tavix::filum::curve_kind::spline_c2 : tavix::filum::curve_kind::spline_c1);
}

}  // namespace filum_cli
