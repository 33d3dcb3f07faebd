// Writers of meshed networks: Gmsh MSH 4.1 with one entity per vertex and per
// curve and a physical group per input, GeoJSON with one feature per group,
// and the line-mesh formats (VTU, VTK, CSV, SVG) through LineMesh.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "line_mesh.h"
#include "network_input.h"

namespace filum_tool {

/// A meshed network: each node once, the vertices shared by the curves.
struct NetworkMesh {
  int dim = 2;                       ///< 2 or 3
  std::vector<double> points;        ///< dim values per node
  std::vector<double> sizes;         ///< one per node, or empty
  std::vector<std::size_t> vertices; ///< the node of each vertex

  struct Curve {
    std::vector<std::size_t> nodes;  ///< in order; a closed curve's last entry is its first
    std::size_t first_vertex = 0;    ///< index into vertices of nodes.front()
    std::size_t last_vertex = 0;     ///< index into vertices of nodes.back()
    std::size_t group = 0;           ///< index into groups
    CurveRole role = CurveRole::line;
    std::size_t polygon = 0;         ///< rings of one polygon share it
  };
  std::vector<Curve> curves;
  std::vector<std::string> groups;   ///< names, one per input file or feature

  std::size_t node_count() const { return points.size() / (dim ? dim : 1); }
};

/// MSH 4.1 ASCII: a point entity (tag v + 1) per vertex holding its node and
/// a point element; a curve entity (tag c + 1) per curve, bounded by its two
/// vertices, holding its other nodes and its 2-node line elements; one
/// physical group of curves (tag g + 1, named) per group. Node tags are node
/// indices + 1, so every curve that meets at a vertex uses that vertex's
/// node. With sizes, a "size" node data view.
void write_network_msh(std::ostream& out, NetworkMesh const& mesh);

/// GeoJSON FeatureCollection, one feature per group with its name and
/// element count: the closed curves of each polygon as a Polygon (outer ring
/// first, each ring closed by repeating its first position), several as a
/// MultiPolygon; lines, and the open pieces of a polygon's boundary, as a
/// LineString or MultiLineString; a group with both as a GeometryCollection.
void write_network_geojson(std::ostream& out, NetworkMesh const& mesh);

/// The network as one line mesh (each node once, every curve's edges), for
/// the writers of line meshes.
LineMesh network_line_mesh(NetworkMesh const& mesh);

/// Whether `path`'s extension names a format write_network_file knows:
/// .geojson or .json, and every extension of format_of.
bool is_network_output(std::string const& path);

/// Writes `mesh` to `path` in the format of its extension: .msh and .geojson
/// by the writers above, the others by write_mesh_file on the network's line
/// mesh (the SVG picture marks the vertices and carries `title`). On failure returns false and sets
/// `error` to "PATH: problem".
bool write_network_file(std::string const& path, NetworkMesh const& mesh, std::string const& title,
                        std::string& error);

}  // namespace filum_tool
