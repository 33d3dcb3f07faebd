// filum line and filum spline through the curve front end (mesh_curve): a
// ring (first point equal to the last) is meshed closed with one seam node,
// corners can be kept, tolerances are verified edge by edge, and every run
// reports what the mesh achieved.
#include <filum_curves.h>

#include <cmath>
#include <iostream>

#include "run.h"
#include "text_format.h"

namespace filum_cli {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

bool is_ring(filum_tool::PointTable const& t) {
  std::size_t const n = t.count();
  if (n < 3) return false;
  for (int k = 0; k < t.dim; ++k)
    if (t.coords[k] != t.coords[(n - 1) * t.dim + k]) return false;
  return true;
}

// The mesher of filum.h whose reading of the input the curve front end
// shares, and the status it gives for the same rejection: its words name
// the file line or the option that holds the rejected value.
filum_tool::Call toolkit_call(tavix::filum::curve_kind kind, bool by_metrics) {
  if (kind == tavix::filum::curve_kind::polyline)
    return by_metrics ? filum_tool::Call::mesh_line_metrics : filum_tool::Call::mesh_line_sizes;
  return by_metrics ? filum_tool::Call::mesh_spline_metrics : filum_tool::Call::mesh_spline_sizes;
}

int toolkit_status(int status) {
  switch (status) {
    case -2:
    case -199:
      return status;
    case -301:  // size
    case -302:  // sizes
    case -303:  // metrics
      return -3;
    case -305:  // min_size
      return -8;
    case -313:  // nefs_min
      return -5;
    default:
      return 0;
  }
}

// Where in the user's input the option or argument a status rejects came
// from, for the statuses the meshers of filum.h do not have.
std::string explain(int status, Input const& input) {
  std::string const what = tavix::filum::curve_status_name(status);
  if (status == -199) return "storage could not be had, or the element count cannot be stored";
  if (what == "curve")
    return input.path +
           ": the points do not make a curve (too few distinct points, coincident neighbours "
           "for --c2, or a ring of fewer than 3 distinct points)";
  if (what == "size" || what == "sizes")
    return "a size is not > 0: check --size or the size column of " + input.path;
  if (what == "metrics") return "a metric is not valid: check the metric columns of " + input.path;
  if (what == "chordal_error")
    return "--chordal-error must be >= 0 and not below what the coordinates resolve (64 units "
           "in the last place of the largest one)";
  if (what == "feature_angle") return "--feature-angle must be in [0, 180] degrees";
  return curve_option_advice(status, what);
}

}  // namespace

std::string curve_report_text(tavix::filum::curve_report const& r, bool closed) {
  std::string text = std::string(closed ? "closed, " : "") + "report: " +
                     std::to_string(r.elements) + " elements, deviation " +
                     filum_tool::brief(r.max_deviation) + ", turning " +
                     filum_tool::brief(r.max_turning / kDegree) + " deg, size ratio " +
                     filum_tool::brief(r.min_size_ratio) + " .. " +
                     filum_tool::brief(r.max_size_ratio) + ", neighbour ratio " +
                     filum_tool::brief(r.neighbour_ratio);
  if (r.self_intersections >= 0)
    text += ", crossings " + std::to_string(r.self_intersections);
  return text;
}

std::vector<OptionSpec> curve_options() {
  return {
      {"open", 0, nullptr, "mesh a ring (first point equal to the last) as an open curve",
       Value::flag, nullptr},
      {"feature-angle", 0, "DEG",
       "keep as nodes the points where the curve turns by more than DEG degrees",
       Value::non_negative, nullptr},
      {"angular-error", 0, "DEG",
       "largest turning of the curve's tangent over one edge, in degrees (default: none)",
       Value::non_negative, nullptr},
      {"max-size", 0, "H", "largest size (default: none)", Value::positive, nullptr},
  };
}

bool read_and_measure(char const* name, Arguments const& args, CountOptions const& o,
                      Progress& progress, std::string const& tangent_why,
                      std::string const& measure_name, MeasuredInput& measured, int& exit) {
  std::string error;
  Input& input = measured.input;
  bool const tangent_ends = args.has("tangent-ends");
  if (!load_input(args, input, error) ||
      !enough_points(input, tangent_ends ? 4 : 2, tangent_why, error)) {
    exit = fail(name, error);
    return false;
  }
  measured.by_metrics = input.table.has_metrics() && !args.has("size");
  if (!measured.by_metrics && !node_sizes(args, input, measured.sizes, error)) {
    exit = fail(name, error);
    return false;
  }

  std::size_t const n = input.table.count();
  progress.stage("measuring " + std::to_string(n) + " points");
  measured.estimate = estimate_input(input, measured.sizes, measured.by_metrics);
  measured.count = bounded_count(measured.estimate, o);
  if (!within_limit(name, args, measured.count, measured.estimate.overflow,
                    measure_name + input.path, exit))
    return false;
  progress.stage("meshing: about " + filum_tool::brief(measured.count, 3) + " elements");
  return true;
}

int run_curve(Command const& command, Arguments const& args, tavix::filum::curve_kind kind) {
  char const* name = command.name;
  std::string error;
  CountOptions o;
  double gradation = -1, feature = -1, angular = 0, max_size = 0;
  if (!read_count_options(args, o, error) || !check_file_command(args, error) ||
      !args.number("gradation", gradation, error) ||
      !args.number("feature-angle", feature, error) ||
      !args.number("angular-error", angular, error) || !args.number("max-size", max_size, error))
    return usage_error(name, error);
  Progress progress(name, args.has("quiet"));
  progress.stage("reading " + args.positional()[0]);
  bool const tangent_ends = args.has("tangent-ends");
  MeasuredInput measured;
  int exit = exit_ok;
  if (!read_and_measure(name, args, o, progress, tangent_ends ? "(with --tangent-ends)" : "",
                        "the size-measured length of ", measured, exit))
    return exit;
  Input const& input = measured.input;
  bool const by_metrics = measured.by_metrics;
  tavix::dense1D<double, 8> const& sizes = measured.sizes;
  std::size_t const n = input.table.count();

  tavix::dense2D<double> pos = positions(input.table);
  tavix::filum::curve c;
  c.kind = kind;
  c.closed = is_ring(input.table) && !args.has("open") && !tangent_ends;
  c.ends = tangent_ends ? tavix::filum::spline_ends::tangent : tavix::filum::spline_ends::free;
  c.indices = tavix::dense1D<unsigned int, 8>(n);
  for (std::size_t j = 0; j < n; ++j) c.indices[j] = static_cast<unsigned int>(j);
  tavix::filum::curve_options opt;
  if (by_metrics)
    opt.metrics = node_metrics(input.table);
  else
    opt.sizes = sizes;
  if (o.chordal_error > 0) opt.chordal_error = o.chordal_error;
  if (o.chordal_error < 0) opt.relative_sag = -o.chordal_error;
  opt.min_size = o.min_size;
  if (max_size > 0) opt.max_size = max_size;
  if (angular > 0) opt.angular_error = angular * kDegree;
  if (gradation >= 0) opt.gradation = gradation;
  if (feature >= 0) opt.feature_angle = feature * kDegree;
  opt.nefs_min = o.nefs_min;
  opt.nefs_max = o.nefs_max;
  opt.even = o.force_even;
  tavix::filum::curve_mesh result;
  int const status = tavix::filum::mesh_curve(pos, c, opt, result);
  if (status < 0) {
    int const toolkit = toolkit_status(status);
    if (toolkit != 0)
      return fail(name, explain_status(toolkit_call(kind, by_metrics), toolkit, &input, args));
    return fail(name, explain(status, input));
  }

  filum_tool::LineMesh mesh =
      chain_mesh(pos, result.nodes, {result.sizes.begin(), result.sizes.end()},
                 {result.params.begin(), result.params.end()});
  if (by_metrics) {
    // The input's metrics carried to the nodes by their curve parameters
    // (the chord length along the points, from the first point of the
    // curve), so that a metric input writes its metrics back.
    std::size_t const first = tangent_ends ? 1 : 0;
    std::size_t const last = tangent_ends ? n - 2 : n - 1;
    tavix::dense1D<double, 8> point_params(last - first + 1, 0.0);
    tavix::dense2D<double> const all = node_metrics(input.table);
    tavix::dense2D<double> const metrics = all.sub_matrix(0, first, all.rows(), last - first + 1);
    for (std::size_t k = first + 1; k <= last; ++k) {
      double d = 0;
      for (std::size_t i = 0; i < pos.rows(); ++i) d += (pos(i, k) - pos(i, k - 1)) * (pos(i, k) - pos(i, k - 1));
      point_params[k - first] = point_params[k - first - 1] + std::sqrt(d);
    }
    tavix::dense2D<double> node;
    if (tavix::filum::interpolate_metrics(point_params, metrics, result.params, node) == 0)
      set_metrics(mesh, node);
  }
  filum_tool::PictureInfo info;
  info.title = std::string("filum ") + name + " " + input.path;
  info.input_dim = input.table.dim;
  info.input_curve = input.table.coords;
  info.input_nodes = input.table.coords;
  std::string const report = curve_report_text(result.report, result.closed);
  if (!args.has("quiet") && args.all("output").empty()) std::cerr << "filum " << name << ": " << report << '\n';
  return write_outputs(name, args, mesh, info, progress, report);
}

}  // namespace filum_cli
