// filum straight: mesh each segment of a polyline with mesh_straight.
#include "run.h"

namespace filum_cli {

int run_straight(Command const& command, Arguments const& args) {
  if (args.has("from")) return run_straight_law(command, args);
  char const* name = command.name;
  std::string error;
  Input input;
  unsigned int nefs = 0;
  if (!args.count("elements", nefs, error) || !check_output_names(args, error) ||
      !check_columns_option(args, error))
    return usage_error(name, error);
  if (args.has("elements") && args.has("size"))
    return usage_error(name, "give either --elements or --size, not both");
  if (!load_input(args, input, error)) return fail(name, error);

  tavix::dense2D<double> pos = positions(input.table);
  std::size_t const n = input.table.count();
  tavix::dense1D<unsigned int, 8> indices(n);
  for (std::size_t j = 0; j < n; ++j) indices[j] = static_cast<unsigned int>(j);
  bool const even = args.has("even");
  tavix::dense1D<unsigned int, 8> out_indices;
  int status = 0;
  filum_tool::Call call;
  if (args.has("elements")) {
    call = filum_tool::Call::mesh_straight_count;
    status = tavix::filum::mesh_straight(pos, indices, nefs, even, out_indices);
  } else if (input.table.has_metrics() && !args.has("size")) {
    call = filum_tool::Call::mesh_straight_metrics;
    status =
        tavix::filum::mesh_straight(pos, indices, node_metrics(input.table), even, out_indices);
  } else {
    tavix::dense1D<double, 8> sizes;
    if (!node_sizes(args, input, sizes, error)) return fail(name, error);
    call = filum_tool::Call::mesh_straight_sizes;
    status = tavix::filum::mesh_straight(pos, indices, sizes, even, out_indices);
  }
  if (status < 0) return fail(name, explain_status(call, status, &input, args));

  filum_tool::PictureInfo info;
  info.title = "filum straight " + input.path;
  info.input_dim = input.table.dim;
  info.input_curve = input.table.coords;
  info.input_nodes = input.table.coords;
  return write_outputs(name, args, chain_mesh(pos, out_indices), info);
}

}  // namespace filum_cli
