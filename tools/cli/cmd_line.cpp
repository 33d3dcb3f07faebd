// filum line: remesh a polyline with mesh_line.
#include "run.h"
#include "text_format.h"

namespace filum_cli {

// Meshes the polyline in one pass, with each check placed before the work it guards: options
// before the file is read, the estimated element count before the mesher runs. Option errors leave
// through usage_error, and later ones through fail or the status that within_limit puts in `exit`.
int run_line(Command const& command, Arguments const& args) {
  char const* name = command.name;
  std::string error;
  CountOptions o;
  // The || stops at the first failure, so `error` holds the message of the check that failed and
  // no later one overwrites it.
  if (!read_count_options(args, o, error) || !check_file_command(args, error))
    return usage_error(name, error);
  Progress progress(name, args.has("quiet"));
  progress.stage("reading " + args.positional()[0]);
  Input input;
  if (!load_input(args, input, error) || !enough_points(input, 2, "", error))
    return fail(name, error);
  // Metrics in the file rule unless --size is given. Under metrics `sizes` stays empty, so later
  // code must go by this flag before reading it.
  bool const by_metrics = input.table.has_metrics() && !args.has("size");
  tavix::dense1D<double, 8> sizes;
  if (!by_metrics && !node_sizes(args, input, sizes, error)) return fail(name, error);

  std::size_t const n = input.table.count();
  progress.stage("measuring " + std::to_string(n) + " points");
  CountEstimate const estimate = estimate_input(input, sizes, by_metrics);
  double const count = bounded_count(estimate, o);
  int exit = exit_ok;
  if (!within_limit(name, args, count, estimate.overflow,
                    "the size-measured length of " + input.path, exit))
    return exit;
  progress.stage("meshing: about " + filum_tool::brief(count, 3) + " elements");

  tavix::dense2D<double> pos = positions(input.table);
  // The chain 0, 1, .., n - 1 makes the order of the points in the file the order along the curve.
  tavix::dense1D<unsigned int, 8> indices(n);
  for (std::size_t j = 0; j < n; ++j) indices[j] = static_cast<unsigned int>(j);
  tavix::dense1D<unsigned int, 8> out_indices;
  tavix::dense1D<double, 8> out_params;
  filum_tool::LineMesh mesh;

  if (by_metrics) {
    tavix::dense2D<double> const metrics = node_metrics(input.table);
    tavix::dense2D<double> out_metrics;
    int const status =
        tavix::filum::mesh_line(pos, indices, metrics, o.force_even, o.nefs_min, o.nefs_max,
                                o.chordal_error, o.min_size, out_indices, out_params, out_metrics);
    if (status < 0)
      return fail(name, explain_status(filum_tool::Call::mesh_line_metrics, status, &input, args));
    // This overload returns metrics, not sizes, so the chain starts with an empty size list. The
    // sizes are then measured along the finished chain, which is why chain_mesh must come first.
    mesh = chain_mesh(pos, out_indices, {}, {out_params.begin(), out_params.end()});
    mesh.sizes = sizes_along_chain(mesh, out_metrics);
    set_metrics(mesh, out_metrics);
  } else {
    tavix::dense1D<double, 8> out_sizes;
    int const status =
        tavix::filum::mesh_line(pos, indices, sizes, o.force_even, o.nefs_min, o.nefs_max,
                                o.chordal_error, o.min_size, out_indices, out_params, out_sizes);
    if (status < 0)
      return fail(name, explain_status(filum_tool::Call::mesh_line_sizes, status, &input, args));
    mesh = chain_mesh(pos, out_indices, {out_sizes.begin(), out_sizes.end()},
                      {out_params.begin(), out_params.end()});
  }

  // The input curve is the polyline itself, so the same coordinates serve as curve and as nodes.
  filum_tool::PictureInfo info;
  info.title = "filum line " + input.path;
  info.input_dim = input.table.dim;
  info.input_curve = input.table.coords;
  info.input_nodes = input.table.coords;
  return write_outputs(name, args, mesh, info, progress);
}

}  // namespace filum_cli
