// filum spline: mesh the smooth spline through the points with the curve
// front end, or with mesh_spline when a background size is asked for.
#include <algorithm>
#include <cmath>

#include "run.h"
#include "spline_samples.h"
#include "text_format.h"

namespace filum_cli {
namespace {

// The sampling of mesh_spline stops at this many samples (status -199).
constexpr double kSampleCap = 16777216;

// The cause of a -199 of mesh_spline: the sample cap when the chordal
// control can ask for that many samples (they are never closer than half
// --min-size), else the library's own words.
std::string explain_storage(CountOptions const& o, double length, std::string const& fallback) {
  bool const cap_reachable =
      o.chordal_error != 0 && (o.min_size == 0 || 2 * length / o.min_size > kSampleCap);
  if (!cap_reachable) return fallback;
  std::string text = "the spline would need more than 16777216 samples to follow --chordal-error " +
                     filum_tool::brief(o.chordal_error);
  if (o.min_size > 0) text += " with --min-size " + filum_tool::brief(o.min_size);
  return text + " (samples are spaced by the chordal error, never closer than half --min-size); " +
         "loosen --chordal-error, or give a --min-size of at least " +
         filum_tool::brief(2 * length / kSampleCap, 2);
}

}  // namespace

int run_spline(Command const& command, Arguments const& args) {
  if (!args.has("background-size"))
    return run_curve(command, args,
                     args.has("c2") ? tavix::filum::curve_kind::spline_c2
                                    : tavix::filum::curve_kind::spline_c1);
  char const* name = command.name;
  std::string error;
  CountOptions o;
  double gradation = -1.0, background = 0.0;
  if (!read_count_options(args, o, error) || !args.number("gradation", gradation, error) ||
      !args.number("background-size", background, error) || !check_file_command(args, error))
    return usage_error(name, error);
  Progress progress(name, args.has("quiet"));
  progress.stage("reading " + args.positional()[0]);
  bool const tangent_ends = args.has("tangent-ends");
  MeasuredInput measured;
  int exit = exit_ok;
  if (!read_and_measure(name, args, o, progress,
                        tangent_ends ? "(with --tangent-ends the first and last only steer)" : "",
                        "the size-measured length of the polyline of ", measured, exit))
    return exit;
  Input const& input = measured.input;
  bool const by_metrics = measured.by_metrics;
  tavix::dense1D<double, 8> const& node = measured.sizes;
  CountEstimate const& estimate = measured.estimate;
  std::size_t const n = input.table.count();

  tavix::dense2D<double> pos = positions(input.table);
  // The chain: with free ends the first and last points are repeated as
  // their own tangent controls.
  std::vector<unsigned int> chain;
  if (!tangent_ends) chain.push_back(0);
  for (std::size_t j = 0; j < n; ++j) chain.push_back(static_cast<unsigned int>(j));
  if (!tangent_ends) chain.push_back(static_cast<unsigned int>(n - 1));
  tavix::dense1D<unsigned int, 8> indices(chain.size());
  for (std::size_t k = 0; k < chain.size(); ++k) indices[k] = chain[k];

  tavix::dense1D<unsigned int, 8> out_indices;
  tavix::dense1D<double, 8> out_params;
  double deviation = 0.0;
  filum_tool::LineMesh mesh;
  int status = 0;
  filum_tool::Call call;
  if (by_metrics) {
    call = filum_tool::Call::mesh_spline_metrics;
    tavix::dense2D<double> const node_m = node_metrics(input.table);
    tavix::dense2D<double> metrics(node_m.rows(), chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k)
      for (std::size_t r = 0; r < node_m.rows(); ++r) metrics(r, k) = node_m(r, chain[k]);
    tavix::dense2D<double> out_metrics;
    status = tavix::filum::mesh_spline(pos, indices, metrics, o.force_even, o.nefs_min, o.nefs_max,
                                       o.chordal_error, o.min_size, background, gradation,
                                       out_indices, out_params, out_metrics, deviation);
    if (status == 0) {
      mesh = chain_mesh(pos, out_indices, {}, {out_params.begin(), out_params.end()});
      mesh.sizes = sizes_along_chain(mesh, out_metrics);
      set_metrics(mesh, out_metrics);
    }
  } else {
    call = filum_tool::Call::mesh_spline_sizes;
    tavix::dense1D<double, 8> sizes(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) sizes[k] = node[chain[k]];
    tavix::dense1D<double, 8> out_sizes;
    status = tavix::filum::mesh_spline(pos, indices, sizes, o.force_even, o.nefs_min, o.nefs_max,
                                       o.chordal_error, o.min_size, background, gradation,
                                       out_indices, out_params, out_sizes, deviation);
    if (status == 0)
      mesh = chain_mesh(pos, out_indices, {out_sizes.begin(), out_sizes.end()},
                        {out_params.begin(), out_params.end()});
  }
  if (status < 0) {
    std::string const why = explain_status(call, status, &input, args);
    return fail(name, status == -199 ? explain_storage(o, estimate.length, why) : why);
  }

  filum_tool::PictureInfo info;
  info.title = "filum spline " + input.path;
  info.input_dim = input.table.dim;
  info.input_nodes = input.table.coords;
  // The picture's curve, drawn only when asked for, with fewer samples per
  // segment on long chains (a picture shows no more).
  if (wants_picture(args))
    info.input_curve = filum_tool::spline_samples(
        pos, indices, static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(16, 1000000 / n))));
  return write_outputs(
      name, args, mesh, info, progress,
      "spline departs up to " + filum_tool::brief(deviation) + " from the polyline of the points");
}

}  // namespace filum_cli
