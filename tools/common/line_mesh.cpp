#include "line_mesh.h"

namespace filum_tool {

void LineMesh::add_chain(std::vector<double> const& chain_points) {
  std::size_t const first = node_count();
  points.insert(points.end(), chain_points.begin(), chain_points.end());
  std::size_t const last = node_count();
  for (std::size_t k = first + 1; k < last; ++k) edges.push_back({k - 1, k});
}

}  // namespace filum_tool
