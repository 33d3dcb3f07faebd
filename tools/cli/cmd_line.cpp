// filum line: mesh a polyline, open or a ring, through the curve front end.
#include "run.h"

namespace filum_cli {

int run_line(Command const& command, Arguments const& args) {
  return run_curve(command, args, tavix::filum::curve_kind::polyline);
}

}  // namespace filum_cli
