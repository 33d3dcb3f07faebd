// The result of a meshing call in a form the writers understand.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace filum_tool {

/// Nodes and 2-node edges of a mesh, with an optional size, metric and
/// parameter per node.
struct LineMesh {
  int dim = 2;                                    ///< 2 or 3
  std::vector<double> points;                     ///< dim values per node
  std::vector<std::array<std::size_t, 2>> edges;  ///< 0-based node pairs
  std::vector<double> sizes;                      ///< one per node, or empty
  std::vector<double> params;                     ///< one per node, or empty
  /// A packed metric per node (m11 m12 m22, in 3D then m13 m23 m33), or empty.
  std::vector<double> metrics;
  int metric_width = 0;  ///< 3 (2D) or 6 (3D) when `metrics` is not empty

  std::size_t node_count() const { return points.size() / (dim ? dim : 1); }
  double coord(std::size_t node, int k) const { return k < dim ? points[node * dim + k] : 0.0; }
  /// Appends a chain of nodes given as dim-value points, linked in order.
  void add_chain(std::vector<double> const& chain_points);
  /// When the last node is the seam of a closed chain (it lies on the first
  /// node of the mesh, up to rounding of the coordinates), removes it with
  /// its size, parameter and metric and ends the last edge at the first
  /// node, so that a closed curve is written with each node once. Returns
  /// true when it closed the chain.
  bool close_seam();
};

/// What an SVG picture shows besides the mesh itself.
struct PictureInfo {
  std::string title;
  int input_dim = 2;
  std::vector<double> input_curve;  ///< the curve that was meshed, input_dim per point
  /// Where the input nodes are (drawn as hollow markers); empty for none.
  std::vector<double> input_nodes;
};

}  // namespace filum_tool
