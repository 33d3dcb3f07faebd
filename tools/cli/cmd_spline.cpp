// filum spline: mesh the smooth spline through the points with mesh_spline.
#include "run.h"
#include "spline_samples.h"
#include "text_format.h"

namespace filum_cli {

int run_spline(Command const& command, Arguments const& args) {
  char const* name = command.name;
  std::string error;
  Input input;
  CountOptions o;
  double gradation = -1.0, background = 0.0;
  if (!read_count_options(args, o, error) || !args.number("gradation", gradation, error) ||
      !args.number("background-size", background, error) || !check_output_names(args, error) ||
      !check_columns_option(args, error))
    return usage_error(name, error);
  if (!load_input(args, input, error)) return fail(name, error);

  tavix::dense2D<double> pos = positions(input.table);
  std::size_t const n = input.table.count();
  // The chain: with free ends the first and last points are repeated as
  // their own tangent controls.
  bool const tangent_ends = args.has("tangent-ends");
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
  if (input.table.has_metrics() && !args.has("size")) {
    tavix::dense2D<double> const node = node_metrics(input.table);
    tavix::dense2D<double> metrics(node.rows(), chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k)
      for (std::size_t r = 0; r < node.rows(); ++r) metrics(r, k) = node(r, chain[k]);
    tavix::dense2D<double> out_metrics;
    int const status = tavix::filum::mesh_spline(
        pos, indices, metrics, o.force_even, o.nefs_min, o.nefs_max, o.chordal_error, o.min_size,
        background, gradation, out_indices, out_params, out_metrics, deviation);
    if (status < 0)
      return fail(name,
                  explain_status(filum_tool::Call::mesh_spline_metrics, status, &input, args));
    mesh = chain_mesh(pos, out_indices, {}, {out_params.begin(), out_params.end()});
    mesh.sizes = sizes_along_chain(mesh, out_metrics);
  } else {
    tavix::dense1D<double, 8> node;
    if (!node_sizes(args, input, node, error)) return fail(name, error);
    tavix::dense1D<double, 8> sizes(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) sizes[k] = node[chain[k]];
    tavix::dense1D<double, 8> out_sizes;
    int const status = tavix::filum::mesh_spline(
        pos, indices, sizes, o.force_even, o.nefs_min, o.nefs_max, o.chordal_error, o.min_size,
        background, gradation, out_indices, out_params, out_sizes, deviation);
    if (status < 0)
      return fail(name, explain_status(filum_tool::Call::mesh_spline_sizes, status, &input, args));
    mesh = chain_mesh(pos, out_indices, {out_sizes.begin(), out_sizes.end()},
                      {out_params.begin(), out_params.end()});
  }

  filum_tool::PictureInfo info;
  info.title = "filum spline " + input.path;
  info.input_dim = input.table.dim;
  info.input_nodes = input.table.coords;
  info.input_curve = filum_tool::spline_samples(pos, indices);
  return write_outputs(
      name, args, mesh, info,
      "spline departs up to " + filum_tool::brief(deviation) + " from the polyline of the points");
}

}  // namespace filum_cli
