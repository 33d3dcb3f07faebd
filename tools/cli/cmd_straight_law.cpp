// filum straight --from P --to Q: one straight segment meshed under a
// distribution law (mesh_segment): geometric from --first-size and
// --growth, two-sided --tanh, --bump, --cosine, or uniform.
#include <filum_laws.h>

#include <cstdio>
#include <string>

#include "progress.h"
#include "run.h"

namespace filum_cli {
namespace {

namespace lib = tavix::filum;

// The option a law status names, and the problem in the option's terms.
std::string law_message(int status) {
  switch (status) {
    case lib::law_bad_first:
      return "--first-size (or the first --tanh size) must be a positive number below the "
             "segment's length";
    case lib::law_bad_last:
      return "--tanh H0,H1: H1 must be a positive number, and H0 + H1 below the segment's length";
    case lib::law_bad_ratio:
      return "--growth must be a number of at least 1 (with --tanh: above 1, and reachable by "
             "some count); --first-size needs --growth or --elements";
    case lib::law_bad_max_size:
      return "--max-size must be a number not below --first-size";
    case lib::law_bad_count:
      return "--elements is too small for the law (--tanh needs 3; with --first-size, 1 only "
             "when it is the whole length) or so large that the last cells would vanish";
    case lib::law_bad_size:
      return "--size must be a positive number";
    case lib::law_bad_coefficient:
      return "--bump C: C must be a positive number";
    case lib::law_conflict:
      return "--elements excludes --growth and --max-size with --first-size, and --size";
    case lib::law_too_many_cells:
      return "the law needs more than 4294967294 elements on this segment";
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

// The law the options describe; false with a usage error when they name
// none, several, or an option another law owns.
bool read_law(Arguments const& args, lib::distribution_law& law, std::string& error) {
  int const laws = args.has("first-size") + args.has("tanh") + args.has("bump") +
                   args.has("cosine");
  if (laws > 1) {
    error = "give one law: --first-size, --tanh, --bump or --cosine";
    return false;
  }
  if (!args.count("elements", law.count, error)) return false;
  if (args.has("elements") && law.count == 0) {
    error = "--elements must be at least 1";
    return false;
  }
  if (args.has("max-size") && !args.has("first-size")) {
    error = "--max-size applies with --first-size only";
    return false;
  }
  if (args.has("growth") && !args.has("first-size") && !args.has("tanh")) {
    error = "--growth applies with --first-size (the growth ratio) or --tanh (its bound)";
    return false;
  }
  if (args.has("first-size")) {
    law.kind = lib::law_kind::geometric;
    if (!args.number("first-size", law.first, error) || !args.number("growth", law.ratio, error) ||
        !args.number("max-size", law.max_size, error))
      return false;
    if (args.has("growth") && law.ratio == 0) law.ratio = -1;  // 0 would read as not given
  } else if (args.has("tanh")) {
    law.kind = lib::law_kind::tanh;
    std::vector<double> ends;
    if (!args.vector("tanh", ends, 2, error) || !args.number("growth", law.ratio, error))
      return false;
    law.first = ends[0];
    law.last = ends[1];
    if (args.has("growth") && law.ratio == 0) law.ratio = -1;
  } else if (args.has("bump") || args.has("cosine")) {
    law.kind = args.has("bump") ? lib::law_kind::bump : lib::law_kind::cosine;
    if (!args.has("elements")) {
      error = std::string(args.has("bump") ? "--bump" : "--cosine") + " needs --elements N";
      return false;
    }
    if (!args.number("bump", law.coefficient, error)) return false;
  } else {
    law.kind = lib::law_kind::uniform;
    if (!args.number("size", law.size, error)) return false;
    if (args.has("size") && law.size == 0) law.size = -1;
    if (!args.has("elements") && !args.has("size")) {
      error = "give a law (--first-size, --tanh, --bump, --cosine), --elements N or --size H";
      return false;
    }
  }
  return true;
}

std::string report_note(lib::law_report const& r) {
  char text[200];
  std::snprintf(text, sizeof text, "law: %u elements, ratio %.10g, first %.10g, last %.10g",
                r.cells, r.ratio, r.first, r.last);
  return text;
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
      !read_law(args, law, error) || !check_output_names(args, error))
    return usage_error(name, error);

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
  if (status < 0) return fail(name, law_message(status));

  filum_tool::PictureInfo info;
  info.title = "filum straight segment";
  info.input_dim = static_cast<int>(from.size());
  info.input_nodes = from;
  info.input_nodes.insert(info.input_nodes.end(), to.begin(), to.end());
  filum_tool::LineMesh mesh = chain_mesh(pos, out);
  return write_outputs(name, args, mesh, info, progress, report_note(report));
}

}  // namespace filum_cli
