// filum nurbs: mesh a NURBS curve, read from a JSON file, on the true curve
// through the curve front end (mesh_curve), with the options and outputs of
// filum spline.
#include <filum_parametric.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "nurbs_reader.h"
#include "run.h"
#include "text_format.h"

namespace filum_cli {
namespace {

// Points drawn along the curve in the picture, per knot span and at least.
constexpr std::size_t kPicturePoints = 400;

/// The curve of a file, with the file's name for the messages.
struct NurbsInput : filum_tool::NurbsInput {
  // Set by load_nurbs before anything is read, so that the messages of the explain functions can
  // begin with it. It is "-" for standard input.
  std::string path;
};

// Reads the whole input into `text`. Files are opened in binary mode, so their bytes reach the
// parser without line-end conversion.
bool read_text(std::string const& path, std::string& text, std::string& error) {
  if (path == "-") {
    // The stream buffer iterators take every character up to the end of the input, white space
    // included, which formatted extraction would skip.
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream s;
  // An empty file inserts nothing and sets the fail bit of `s`. str() still returns the empty
  // text, so that case is left to read_nurbs.
  s << in.rdbuf();
  text = s.str();
  return true;
}

// The parser runs only when the text was read, so `error` comes from the step that failed.
bool load_nurbs(std::string const& path, NurbsInput& in, std::string& error) {
  in.path = path;
  std::string text;
  return read_text(path, text, error) && filum_tool::read_nurbs(text, path, in, error);
}

// Turns a status of make_nurbs into a message that names the JSON key to correct. The knot count
// is worked out from the file: 3 control points of degree 2 need 3 + 2 + 1 = 6 knots.
std::string explain_nurbs(int status, NurbsInput const& in) {
  switch (status) {
    case -1:
      return in.path + ": degree: must be at least 1";
    case -2:
      return in.path + ": knots: need len(control_points) + degree + 1 = " +
             std::to_string(in.control_points.cols() + static_cast<std::size_t>(in.degree) + 1) +
             " finite non-decreasing values, none repeated more than degree + 1 times, a "
             "domain that is not empty, and no jump of the curve at a knot repeated degree + 1 "
             "times";
    case -3:
      return in.path +
             ": control_points: need 2 or 3 finite coordinates each, and at least "
             "degree + 1 points";
    case -4:
      return in.path + ": weights: need one finite weight > 0 per control point";
    default:
      return "storage could not be had";
  }
}

/// The file's breaks on `curve`; false with a message naming them when they
/// are not ascending and strictly inside the curve's domain (a curve the
/// library then refuses to evaluate).
bool set_breaks(NurbsInput const& in, tavix::filum::nurbs_curve& curve, std::string& error) {
  // Without breaks the curve stays as make_nurbs built it.
  if (in.breaks.empty()) return true;
  curve.breaks = in.breaks;
  // Evaluating at an empty list of parameters asks for no points, so the call serves only for its
  // status, which tells whether the curve with its breaks is accepted.
  tavix::dense2D<double> unused;
  if (tavix::filum::nurbs_points(curve, tavix::dense1D<double, 8>(), unused, nullptr) == 0)
    return true;
  // The domain runs from knots[p] to knots[n], with n the number of control points. For degree 2,
  // 3 points and knots 0 0 0 1 1 1 that is knots[2] = 0 to knots[3] = 1.
  std::size_t const p = static_cast<std::size_t>(curve.degree);
  std::size_t const n = curve.weighted_points.cols();
  error = in.path + ": breaks: need ascending parameters strictly inside the domain (" +
          filum_tool::exact(curve.knots[p]) + ", " + filum_tool::exact(curve.knots[n]) + ")";
  return false;
}

// Status -2 is worded here in terms of the curve. The others go to the shared text with a null
// input, since this command has no table of points to refer to.
std::string explain_mesh(int status, NurbsInput const& in, Arguments const& args) {
  if (status == -2) return in.path + ": the curve has no length (all its points coincide)";
  return explain_curve_status(status, nullptr, args);
}

}  // namespace

// Checks the options, builds the library's curve from the file, adds the breaks, then meshes and
// writes. The curve must be made before set_breaks, which tests the breaks by evaluating it, and
// both must succeed before mesh_curve is called.
int run_nurbs(Command const& command, Arguments const& args) {
  char const* name = command.name;
  std::string error;
  CountOptions o;
  // The starting values stand for options not given. Gradation starts at -1 because 0 is a value
  // the user may ask for; the other three use 0.
  double size = 0, gradation = -1, angular = 0, max_size = 0;
  std::size_t const files = args.positional().size();
  if (files != 1)
    return usage_error(name, files == 0 ? "no input file given (a JSON file, or '-')"
                                        : "expected one input file, found " +
                                              std::to_string(files) + " arguments");
  if (!read_count_options(args, o, error) || !args.number("size", size, error) ||
      !args.number("gradation", gradation, error) ||
      !args.number("angular-error", angular, error) || !args.number("max-size", max_size, error))
    return usage_error(name, error);
  Progress progress(name, args.has("quiet"));
  progress.stage("reading " + args.positional()[0]);
  NurbsInput in;
  if (!load_nurbs(args.positional()[0], in, error)) return fail(name, error);
  tavix::filum::nurbs_curve curve;
  int status = tavix::filum::make_nurbs(in.degree, in.knots, in.control_points, in.weights, curve);
  if (status != 0) return fail(name, explain_nurbs(status, in));
  if (!set_breaks(in, curve, error)) return fail(name, error);

  // The length only feeds the count for the limit below, so the status of curve_length is dropped
  // and mesh_curve is left to report a curve it refuses.
  double length = 0;
  (void)tavix::filum::curve_length(curve, length);
  // A uniform size gives the count before meshing: a length of 10 at size 0.1 makes 100 elements.
  // Without --size there is no such count to compare.
  if (size > 0) {
    int exit = exit_ok;
    if (!within_limit(name, args, length / size, "", "the length of the curve of " + in.path, exit))
      return exit;
  }
  progress.stage("meshing");
  tavix::filum::curve_options opt;
  // Set only when given, so that the library's own default for the size stands otherwise.
  if (size > 0) opt.size = size;
  set_curve_limits(o, max_size, angular, gradation, opt);
  // There are no input points, so the matrix starts with no columns. Its rows must match the
  // curve's dimension, and the nodes read from it below come from mesh_curve.
  tavix::dense2D<double> pos(static_cast<std::size_t>(curve.dim), 0);
  tavix::filum::curve_mesh result;
  status = tavix::filum::mesh_curve(pos, curve, opt, result);
  if (status < 0) return fail(name, explain_mesh(status, in, args));

  filum_tool::LineMesh mesh =
      chain_mesh(pos, result.nodes, {result.sizes.begin(), result.sizes.end()},
                 {result.params.begin(), result.params.end()});
  filum_tool::PictureInfo info;
  info.title = std::string("filum ") + name + " " + in.path;
  info.input_dim = curve.dim;
  std::size_t const n = in.control_points.cols();
  // Control points are stored one after the other, x0 y0 x1 y1 in 2D. They are the picture's input
  // nodes although a curve need not pass through them.
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < in.control_points.rows(); ++i)
      info.input_nodes.push_back(in.control_points(i, j));
  // The curve itself, for the picture.
  double const a = curve.knots[static_cast<std::size_t>(curve.degree)], b = curve.knots[n];
  // 401 parameters include both ends of the domain: k = 0 gives a and k = 400 gives b. On a domain
  // from 0 to 2, k = 100 gives 0.5.
  tavix::dense1D<double, 8> t(kPicturePoints + 1);
  for (std::size_t k = 0; k <= kPicturePoints; ++k)
    t[k] = a + (b - a) * static_cast<double>(k) / kPicturePoints;
  tavix::dense2D<double> drawn;
  // A failure here only leaves the picture without its curve; the mesh is still written.
  if (tavix::filum::nurbs_points(curve, t, drawn, nullptr) == 0)
    for (std::size_t j = 0; j < drawn.cols(); ++j)
      for (std::size_t i = 0; i < drawn.rows(); ++i) info.input_curve.push_back(drawn(i, j));
  std::string const report = curve_report_text(result.report, result.closed);
  // Standard error keeps the report out of anything written to standard output. With --output it
  // is not printed here but still reaches write_outputs.
  if (!args.has("quiet") && args.all("output").empty())
    std::cerr << "filum " << name << ": " << report << '\n';
  return write_outputs(name, args, mesh, info, progress, report);
}

// The option names must match the strings that run_nurbs looks up, since the two are tied only by
// text.
Command nurbs_command() {
  std::vector<OptionSpec> options = {
      {"size", 0, "H", "target size along the curve (default: none)", Value::positive, nullptr},
      {"gradation", 0, "G",
       "largest change of the size per unit length along the curve, e.g. 0.2 (default: none)",
       Value::non_negative, nullptr},
      {"angular-error", 0, "DEG",
       "largest turning of the curve's tangent over one edge, in degrees (default: none)",
       Value::non_negative, nullptr},
      {"max-size", 0, "H", "largest size (default: none)", Value::positive, nullptr},
  };
  return {"nurbs", "filum nurbs [options] CURVE.json -o OUT.msh",
          "mesh a NURBS curve on the true curve (mesh_curve)",
          "Meshes the NURBS curve of CURVE.json, every node on the curve:\n"
          "    {\"degree\": 2, \"knots\": [0, 0, 0, 1, 1, 1],\n"
          "     \"control_points\": [[0, 0], [1, 1], [2, 0]], \"weights\": [1, 0.7, 1]}\n"
          "(weights optional; 2D or 3D points; clamped or not). A curve whose ends meet is\n"
          "meshed closed with one seam node; the corners of knots repeated degree times\n"
          "or more are kept as nodes, and so are the parameters of an optional\n"
          "\"breaks\": [...] (ascending, strictly inside the curve's domain). Give --size,\n"
          "--chordal-error (a tolerance verified on every edge against the curve) or\n"
          "--angular-error. Every run reports what the mesh achieved, as 'filum spline'\n"
          "does.\n",
          join_options({count_options(), options, limit_options(), output_options()})};
}

}  // namespace filum_cli
