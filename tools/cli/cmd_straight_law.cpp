// filum straight --from P --to Q: one straight segment meshed under a
// distribution law (mesh_segment): geometric from --first-size and
// --growth, two-sided --tanh, --bump, --cosine, or uniform.
#include <filum_laws.h>

#include <cmath>
#include <string>

#include "progress.h"
#include "run.h"

namespace filum_cli {
namespace {

namespace lib = tavix::filum;

// The option a status of mesh_segment names, and the problem in the
// option's terms: the law's fields as every law command words them, and the
// segment's ends.
std::string segment_message(int status) {
  std::string const law = law_status_text(status);
  if (!law.empty()) return law;
  switch (status) {
    case -2:
      return "--from must have finite coordinates";
    case -3:
      return "--to must have finite coordinates and differ from --from";
    case -199:
      return "storage could not be had for the nodes";
    default:
      return "the segment was rejected (status " + std::to_string(status) + ")";
  }
}

double distance(std::vector<double> const& a, std::vector<double> const& b) {
  double s = 0;
  for (std::size_t k = 0; k < a.size(); ++k) s += (b[k] - a[k]) * (b[k] - a[k]);
  return std::sqrt(s);
}

}  // namespace

int run_straight_law(Command const& command, Arguments const& args) {
  char const* name = command.name;
  std::string error;
  if (!args.positional().empty())
    return usage_error(name, "with --from and --to it takes no input file");
  if (!args.has("to")) return usage_error(name, "--from needs --to X,Y[,Z]");
  if (args.has("even") || args.has("columns"))
    return usage_error(name, "--even and --columns apply to a POINTS file, not to --from/--to");
  std::vector<double> from, to;
  lib::distribution_law law;
  if (!args.vector("from", from, 0, error) || !args.vector("to", to, from.size(), error) ||
      !read_law(args, true, law, error) || !check_output_names(args, error))
    return usage_error(name, error);

  // The law's count before it is solved, held to --max-elements (a law
  // that cannot be solved is left to the library to name).
  int exit = exit_ok;
  if (!within_limit(name, args, law_count(distance(from, to), law), "", "the law on the segment",
                    exit))
    return exit;
  Progress progress(name, args.has("quiet"));
  progress.stage("meshing the segment under its law");
  tavix::dense2D<double> pos;
  tavix::dense1D<unsigned int, 8> out;
  lib::law_report report;
  int status;
  if (from.size() == 2) {
    status = lib::mesh_segment(pos, {from[0], from[1]}, {to[0], to[1]}, law, out, report);
  } else {
    status = lib::mesh_segment(pos, {from[0], from[1], from[2]}, {to[0], to[1], to[2]}, law, out,
                               report);
  }
  if (status < 0) return fail(name, segment_message(status));

  filum_tool::PictureInfo info;
  info.title = "filum straight segment";
  info.input_dim = static_cast<int>(from.size());
  info.input_nodes = from;
  info.input_nodes.insert(info.input_nodes.end(), to.begin(), to.end());
  filum_tool::LineMesh mesh = chain_mesh(pos, out);
  return write_outputs(name, args, mesh, info, progress, law_report_note(report));
}

}  // namespace filum_cli
