// filum straight: mesh each segment of a polyline with mesh_straight.
#include <cmath>

#include "run.h"
#include "text_format.h"

namespace filum_cli {
namespace {

// The field of the input nodes carried onto the nodes of a chain that keeps
// them in order (entries below `n_input` are input nodes): linear in the
// distance between consecutive input nodes. `width` values per node.
std::vector<double> carry_field(filum_tool::LineMesh const& mesh,
                                tavix::dense1D<unsigned int, 8> const& chain, std::size_t n_input,
                                std::vector<double> const& field, int width) {
  // The chain must start and end at an input node. Values are filled in between pairs of input
  // nodes, so entries outside such a pair would keep the 0 they start with.
  std::size_t const m = chain.size();
  std::vector<double> out(m * width, 0.0);
  std::size_t a = 0;  // position in the chain of the last input node
  // Takes positions in the chain, not input node numbers. `field` is the one indexed by chain[..],
  // so the two kinds of index must not be swapped.
  auto distance = [&](std::size_t i, std::size_t j) {
    double s = 0;
    for (int k = 0; k < mesh.dim; ++k) {
      double const d = mesh.coord(j, k) - mesh.coord(i, k);
      s += d * d;
    }
    return std::sqrt(s);
  };
  // Steps over new nodes until b reaches the next input node, then fills the whole span from a to
  // b at once.
  for (std::size_t b = 1; b < m; ++b) {
    if (chain[b] >= n_input) continue;
    double const total = distance(a, b);
    // Both ends are included. The shared node is written again by the next span with u = 0, which
    // gives its own field value.
    for (std::size_t i = a; i <= b; ++i) {
      // With fields 0.1 and 0.3 at the ends, a node a quarter of the way along gets 0.75 * 0.1 +
      // 0.25 * 0.3 = 0.15. Coincident ends take u = 0 rather than divide by zero.
      double const u = total > 0 ? distance(a, i) / total : 0.0;
      for (int k = 0; k < width; ++k)
        out[i * width + k] =
            (1 - u) * field[chain[a] * width + k] + u * field[chain[b] * width + k];
    }
    a = b;
  }
  // A chain of one node never enters the loop above, so its value is copied directly.
  if (m == 1)
    for (int k = 0; k < width; ++k) out[k] = field[chain[0] * width + k];
  return out;
}

}  // namespace

// Meshes by count, by metrics or by sizes, in that order of precedence, and attaches to the nodes
// sizes from the same source.
int run_straight(Command const& command, Arguments const& args) {
  char const* name = command.name;
  std::string error;
  unsigned int nefs = 0;
  if (!args.count("elements", nefs, error) || !check_file_command(args, error))
    return usage_error(name, error);
  if (args.has("elements") && args.has("size"))
    return usage_error(name, "give either --elements or --size, not both");
  Progress progress(name, args.has("quiet"));
  progress.stage("reading " + args.positional()[0]);
  Input input;
  if (!load_input(args, input, error) || !enough_points(input, 2, "", error))
    return fail(name, error);
  bool const by_count = args.has("elements");
  bool const by_metrics = !by_count && input.table.has_metrics() && !args.has("size");
  tavix::dense1D<double, 8> sizes;
  if (!by_count && !by_metrics && !node_sizes(args, input, sizes, error)) return fail(name, error);

  std::size_t const n = input.table.count();
  progress.stage("measuring " + std::to_string(n) + " points");
  // Needed under --elements too, since its length gives the node sizes further down.
  CountEstimate const estimate = estimate_input(input, sizes, by_metrics);
  // Every segment gets at least one element.
  double const count =
      std::max<double>(n - 1, by_count ? static_cast<double>(nefs) : estimate.elements);
  int exit = exit_ok;
  // std::max returns its first argument when the second is NaN, so `count` would hide an estimate
  // that is not a number; it is passed on as it is instead. Otherwise 5 points with an estimate of
  // 2.5 count as 4, one per segment.
  if (!within_limit(name, args, std::isnan(estimate.elements) ? estimate.elements : count,
                    estimate.overflow, "the size-measured length of " + input.path, exit))
    return exit;
  progress.stage("meshing: about " + filum_tool::brief(count, 3) + " elements");

  tavix::dense2D<double> pos = positions(input.table);
  tavix::dense1D<unsigned int, 8> indices(n);
  for (std::size_t j = 0; j < n; ++j) indices[j] = static_cast<unsigned int>(j);
  bool const even = args.has("even");
  tavix::dense1D<unsigned int, 8> out_indices;
  int status = 0;
  // Records which overload ran, because explain_status needs it to interpret the status.
  filum_tool::Call call;
  if (by_count) {
    call = filum_tool::Call::mesh_straight_count;
    status = tavix::filum::mesh_straight(pos, indices, nefs, even, out_indices);
  } else if (by_metrics) {
    call = filum_tool::Call::mesh_straight_metrics;
    status =
        tavix::filum::mesh_straight(pos, indices, node_metrics(input.table), even, out_indices);
  } else {
    call = filum_tool::Call::mesh_straight_sizes;
    status = tavix::filum::mesh_straight(pos, indices, sizes, even, out_indices);
  }
  if (status < 0) return fail(name, explain_status(call, status, &input, args));

  filum_tool::LineMesh mesh = chain_mesh(pos, out_indices);
  // mesh_straight returns only node indices, so the parameters are added once the chain exists.
  chord_params(mesh);
  if (by_count) {
    // Every node has the size the library gives them all: length / N.
    mesh.sizes.assign(mesh.node_count(), estimate.length / nefs);
  } else if (by_metrics) {
    int const w = input.table.field_width;
    // Works because this mesher keeps every input point, in order, with its index below n.
    mesh.metrics = carry_field(mesh, out_indices, n, input.table.field, w);
    mesh.metric_width = w;
    // The same values in the matrix form sizes_along_chain takes: one column per node, where
    // mesh.metrics is one flat list, node after node.
    tavix::dense2D<double> m(w, mesh.node_count());
    for (std::size_t j = 0; j < mesh.node_count(); ++j)
      for (int k = 0; k < w; ++k) m(k, j) = mesh.metrics[j * w + k];
    mesh.sizes = sizes_along_chain(mesh, m);
  } else {
    mesh.sizes = carry_field(mesh, out_indices, n, {sizes.begin(), sizes.end()}, 1);
  }

  filum_tool::PictureInfo info;
  info.title = "filum straight " + input.path;
  info.input_dim = input.table.dim;
  info.input_curve = input.table.coords;
  info.input_nodes = input.table.coords;
  return write_outputs(name, args, mesh, info, progress);
}

}  // namespace filum_cli
