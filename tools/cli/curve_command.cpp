// filum line and filum spline through the curve front end (mesh_curve): a
// ring (first point equal to the last) is meshed closed with one seam node,
// corners can be kept, tolerances are verified edge by edge, and every run
// reports what the mesh achieved.
#include <filum_curves.h>

#include <cmath>
#include <iostream>

#include "background_size.h"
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

// The options that set a size field, its limits or counts: a law places
// every node itself and refuses them.
constexpr char const* kSizeOptions[] = {
    "size",          "chordal-error", "min-size",  "max-size", "angular-error", "gradation",
    "feature-angle", "nefs-min",      "nefs-max",  "even",     "background-size",
};

// The law of the options, and a usage message when a size option is given
// with one (--max-size is the largest cell of --first-size, and a size
// option with any other law).
bool read_curve_law(Arguments const& args, tavix::filum::distribution_law& law,
                    std::string& error) {
  if (!read_law(args, false, law, error)) return false;
  if (law.kind == tavix::filum::law_kind::sizes) return true;
  for (char const* option : kSizeOptions) {
    if (!args.has(option)) continue;
    if (std::string(option) == "max-size" && law.kind == tavix::filum::law_kind::geometric)
      continue;
    error = "--" + std::string(option) +
            " sets sizes, limits or counts, which a law (--first-size, --tanh, --bump, --cosine, "
            "--elements) places by itself: give one or the other";
    return false;
  }
  return true;
}

// The size of each point of the input as its metric asks along the chord
// through its neighbours, for a background size spread from the points; a
// metric that is not positive definite gives NaN, which the size function
// passes on for the curve front end to refuse.
tavix::dense1D<double, 8> point_sizes_of_metrics(tavix::dense2D<double> const& pos,
                                                 filum_tool::PointTable const& table) {
  std::size_t const n = table.count();
  tavix::dense1D<unsigned int, 8> chain(n);
  for (std::size_t j = 0; j < n; ++j) chain[j] = static_cast<unsigned int>(j);
  std::vector<double> const along = sizes_along_chain(chain_mesh(pos, chain), node_metrics(table));
  tavix::dense1D<double, 8> sizes(n);
  for (std::size_t j = 0; j < n; ++j)
    sizes[j] = positive_definite(&table.field[j * table.field_width], table.field_width)
                   ? along[j]
                   : std::nan("");
  return sizes;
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
  std::vector<OptionSpec> options = {
      {"open", 0, nullptr, "mesh a ring (first point equal to the last) as an open curve",
       Value::flag, nullptr},
      {"feature-angle", 0, "DEG",
       "keep as nodes the points where the curve turns by more than DEG degrees",
       Value::non_negative, nullptr},
      {"angular-error", 0, "DEG",
       "largest turning of the curve's tangent over one edge, in degrees (default: none)",
       Value::non_negative, nullptr},
      {"max-size", 0, "H",
       "largest size (default: none); with --first-size the largest cell: cells grow until it, "
       "then stay uniform",
       Value::positive, nullptr},
      {"elements", 0, "N",
       "the count of a law that takes one; alone: N equal elements along the curve",
       Value::count, nullptr},
  };
  for (OptionSpec const& o : law_options(nullptr)) options.push_back(o);
  return options;
}

namespace {

// The input of a curve command, read and measured.
struct MeasuredInput {
  Input input;
  bool by_metrics = false;           // meshed under the file's metrics, not sizes
  tavix::dense1D<double, 8> sizes;   // node sizes when not by_metrics
  CountEstimate estimate;
  double count = 0;                  // estimated elements, within the count options
};

// Reads the input file of a curve command, checks that it has enough points
// (4 with --tangent-ends, then `tangent_why` says why, else 2), takes its
// sizes unless its metrics rule, and holds the estimated element count to
// --max-elements (the measured length named by `measure_name` and the
// file's path). Reports the stages on `progress`. False when the command
// stops, with its exit status in `exit`.
// Under a law other than `sizes` no size is read and the count held to
// --max-elements is the law's on the polyline's length.
bool read_and_measure(char const* name, Arguments const& args, CountOptions const& o,
                      tavix::filum::distribution_law const& law, Progress& progress,
                      std::string const& tangent_why, std::string const& measure_name,
                      MeasuredInput& measured, int& exit) {
  std::string error;
  Input& input = measured.input;
  bool const tangent_ends = args.has("tangent-ends");
  bool const by_law = law.kind != tavix::filum::law_kind::sizes;
  if (!load_input(args, input, error) ||
      !enough_points(input, tangent_ends ? 4 : 2, tangent_why, error)) {
    exit = fail(name, error);
    return false;
  }
  measured.by_metrics = !by_law && input.table.has_metrics() && !args.has("size");
  if (!by_law && !measured.by_metrics && !node_sizes(args, input, measured.sizes, error)) {
    exit = fail(name, error);
    return false;
  }

  std::size_t const n = input.table.count();
  progress.stage("measuring " + std::to_string(n) + " points");
  measured.estimate = estimate_input(input, measured.sizes, measured.by_metrics);
  // Under a law, the law's count on the polyline's length (the curve's own
  // length differs from it by little).
  measured.count = by_law ? law_count(measured.estimate.length, law)
                          : bounded_count(measured.estimate, o);
  if (!within_limit(name, args, measured.count, measured.estimate.overflow,
                    (by_law ? std::string("the law on the polyline of ") : measure_name) +
                        input.path,
                    exit))
    return false;
  progress.stage("meshing: about " + filum_tool::brief(measured.count, 3) + " elements");
  return true;
}

// The input's metrics carried to the nodes by their curve parameters (the
// chord length along the points, from the first point of the curve), so
// that a metric input writes its metrics back.
void carry_metrics(tavix::dense2D<double> const& pos, Input const& input, bool tangent_ends,
                   tavix::filum::curve_mesh const& result, filum_tool::LineMesh& mesh) {
  std::size_t const n = input.table.count();
  std::size_t const first = tangent_ends ? 1 : 0;
  std::size_t const last = tangent_ends ? n - 2 : n - 1;
  tavix::dense1D<double, 8> point_params(last - first + 1, 0.0);
  tavix::dense2D<double> const all = node_metrics(input.table);
  tavix::dense2D<double> const metrics = all.sub_matrix(0, first, all.rows(), last - first + 1);
  for (std::size_t k = first + 1; k <= last; ++k) {
    double d = 0;
    for (std::size_t i = 0; i < pos.rows(); ++i)
      d += (pos(i, k) - pos(i, k - 1)) * (pos(i, k) - pos(i, k - 1));
    point_params[k - first] = point_params[k - first - 1] + std::sqrt(d);
  }
  tavix::dense2D<double> node;
  if (tavix::filum::interpolate_metrics(point_params, metrics, result.params, node) == 0)
    set_metrics(mesh, node);
}

}  // namespace

int run_curve(Command const& command, Arguments const& args, tavix::filum::curve_kind kind) {
  char const* name = command.name;
  std::string error;
  CountOptions o;
  tavix::filum::distribution_law law;
  double gradation = -1, feature = -1, angular = 0, max_size = 0, background = 0;
  if (!read_count_options(args, o, error) || !check_file_command(args, error) ||
      !args.number("gradation", gradation, error) ||
      !args.number("feature-angle", feature, error) ||
      !args.number("angular-error", angular, error) || !args.number("max-size", max_size, error) ||
      !args.number("background-size", background, error) || !read_curve_law(args, law, error))
    return usage_error(name, error);
  bool const by_law = law.kind != tavix::filum::law_kind::sizes;
  Progress progress(name, args.has("quiet"));
  progress.stage("reading " + args.positional()[0]);
  bool const tangent_ends = args.has("tangent-ends");
  MeasuredInput measured;
  int exit = exit_ok;
  if (!read_and_measure(name, args, o, law, progress,
                        tangent_ends ? "(with --tangent-ends the first and last only steer)" : "",
                        "the size-measured length of ", measured, exit))
    return exit;
  Input const& input = measured.input;
  bool const by_metrics = measured.by_metrics;
  std::size_t const n = input.table.count();

  tavix::dense2D<double> pos = positions(input.table);
  tavix::filum::curve c;
  c.kind = kind;
  c.closed = is_ring(input.table) && !args.has("open") && !tangent_ends;
  c.ends = tangent_ends ? tavix::filum::spline_ends::tangent : tavix::filum::spline_ends::free;
  c.indices = tavix::dense1D<unsigned int, 8>(n);
  for (std::size_t j = 0; j < n; ++j) c.indices[j] = static_cast<unsigned int>(j);
  tavix::filum::curve_options opt;
  if (by_law) {
    opt.law = law;
  } else if (background > 0) {
    // The background size between the points, graded from the points'
    // own sizes.
    opt.size_at = background_size_function(
        pos, by_metrics ? point_sizes_of_metrics(pos, input.table) : measured.sizes, background,
        gradation);
  } else if (by_metrics) {
    opt.metrics = node_metrics(input.table);
  } else {
    opt.sizes = measured.sizes;
  }
  if (!by_law) {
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
  }
  tavix::filum::curve_mesh result;
  int const status = tavix::filum::mesh_curve(pos, c, opt, result);
  if (status < 0) return fail(name, explain_curve_status(status, &input, args));

  filum_tool::LineMesh mesh =
      chain_mesh(pos, result.nodes, {result.sizes.begin(), result.sizes.end()},
                 {result.params.begin(), result.params.end()});
  if (by_metrics && background == 0) carry_metrics(pos, input, tangent_ends, result, mesh);
  filum_tool::PictureInfo info;
  info.title = std::string("filum ") + name + " " + input.path;
  info.input_dim = input.table.dim;
  info.input_curve = input.table.coords;
  info.input_nodes = input.table.coords;
  std::string report = curve_report_text(result.report, result.closed);
  if (by_law) report += ", " + law_report_note(result.report.law);
  if (!args.has("quiet") && args.all("output").empty())
    std::cerr << "filum " << name << ": " << report << '\n';
  return write_outputs(name, args, mesh, info, progress, report);
}

}  // namespace filum_cli
