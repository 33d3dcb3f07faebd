// Subcommands whose library calls this build does not have yet.
#include "run.h"

namespace filum_cli {

namespace {
int not_built(Command const& command) {
  return fail(command.name, "this command is not available in this build");
}
}  // namespace

#ifdef FILUM_CLI_PENDING_LINE
int run_line(Command const& command, Arguments const&) { return not_built(command); }
#endif
#ifdef FILUM_CLI_PENDING_STRAIGHT
int run_straight(Command const& command, Arguments const&) { return not_built(command); }
#endif
#ifdef FILUM_CLI_PENDING_SPLINE
int run_spline(Command const& command, Arguments const&) { return not_built(command); }
#endif

}  // namespace filum_cli
