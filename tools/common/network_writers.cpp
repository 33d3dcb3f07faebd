/*
 * Writes a network mesh as Gmsh MSH 4.1 text or as GeoJSON, and hands other known formats to
 * write_mesh_file as a flat LineMesh. write_network_file picks the route from the path's
 * extension. In MSH, vertices become point entities and curves become curve entities; the section
 * writers agree on tags only because each derives them as index plus one. The owners table assigns
 * a node to one entity, and both the node section and the size data follow it. In GeoJSON, each
 * group with drawable curves becomes one feature, its rings sorted into polygons and the rest
 * written as lines.
 */
#include "network_writers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "text_format.h"
#include "writers.h"

namespace filum_tool {
namespace {

constexpr int kMshLine = 1;   // 2-node line element
constexpr int kMshPoint = 15; // 1-node point element

// The entity that holds a node in the MSH file: a vertex's point entity, or
// the first curve that passes through it.
struct node_owner {
  int dim = -1;  // -1: no entity (the node is in no curve)
  // Counted from 1 separately for points and curves, so vertex 0 and curve 0 both have tag 1 and
  // the tag means nothing without `dim`.
  std::size_t tag = 0;
};

// Vertices claim their nodes first, so a junction belongs to its point and not to a curve. With
// vertices at nodes 0, 2, 4 and curves 0-1-2 and 2-3-4, node 2 gets {0, 2}, node 1 gets {1, 1} and
// node 3 gets {1, 2}. Node indices must be below node_count(), as they index the table directly.
std::vector<node_owner> owners(NetworkMesh const& mesh) {
  std::vector<node_owner> owner(mesh.node_count());
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v) owner[mesh.vertices[v]] = {0, v + 1};
  for (std::size_t c = 0; c < mesh.curves.size(); ++c)
    for (std::size_t node : mesh.curves[c].nodes)
      if (owner[node].dim < 0) owner[node] = {1, c + 1};
  return owner;
}

// MSH wants three coordinates even for a plane mesh, so a missing one is written as 0.
void write_xyz(std::ostream& out, NetworkMesh const& mesh, std::size_t node) {
  for (int k = 0; k < 3; ++k) {
    double const v = k < mesh.dim ? mesh.points[node * mesh.dim + k] : 0.0;
    out << (k ? " " : "") << exact(v);
  }
}

// A name inside the MSH file's double quotes.
std::string msh_name(std::string name) {
  // A double quote would end the name early, so `Main "A"` becomes `Main 'A'`. A newline would
  // break the one-line entry and becomes a space.
  std::replace(name.begin(), name.end(), '"', '\'');
  std::replace(name.begin(), name.end(), '\n', ' ');
  return name;
}

void write_entities(std::ostream& out, NetworkMesh const& mesh) {
  // The counts are for points, curves, surfaces and volumes; a network has none of the last two.
  out << "$Entities\n" << mesh.vertices.size() << ' ' << mesh.curves.size() << " 0 0\n";
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
    out << v + 1 << ' ';
    write_xyz(out, mesh, mesh.vertices[v]);
    // The 0 says that the point carries no physical tag; groups are attached to curves only.
    out << " 0\n";
  }
  for (std::size_t c = 0; c < mesh.curves.size(); ++c) {
    NetworkMesh::Curve const& curve = mesh.curves[c];
    // The zeros remain for the third coordinate of a plane mesh and for a curve without nodes.
    // Elsewhere the first node replaces them, so the origin does not stretch the box.
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (std::size_t k = 0; k < curve.nodes.size(); ++k)
      for (int r = 0; r < mesh.dim; ++r) {
        double const x = mesh.points[curve.nodes[k] * mesh.dim + r];
        lo[r] = k == 0 ? x : std::min(lo[r], x);
        hi[r] = k == 0 ? x : std::max(hi[r], x);
      }
    // After the tag and the box come one physical tag and two bounding points. A curve of group 0
    // from vertex 0 to vertex 1 ends in "1 1 2 1 -2".
    out << c + 1;
    for (double x : lo) out << ' ' << exact(x);
    for (double x : hi) out << ' ' << exact(x);
    // The start vertex bounds the curve positively, the end vertex negatively.
    out << " 1 " << curve.group + 1 << " 2 " << curve.first_vertex + 1 << " -"
        << curve.last_vertex + 1 << '\n';
  }
  out << "$EndEntities\n";
}

void write_nodes(std::ostream& out, NetworkMesh const& mesh, std::vector<node_owner> const& owner) {
  // Nodes of each entity, in the order the entity passes through them.
  std::vector<std::vector<std::size_t>> curve_nodes(mesh.curves.size());
  // A closed curve names its first node again at the end. Where the curve owns that node, this
  // flag stops it from being written twice.
  std::vector<bool> listed(owner.size(), false);
  for (std::size_t c = 0; c < mesh.curves.size(); ++c)
    for (std::size_t node : mesh.curves[c].nodes)
      if (owner[node].dim == 1 && owner[node].tag == c + 1 && !listed[node]) {
        listed[node] = true;
        curve_nodes[c].push_back(node);
      }
  // Each vertex is a block of one node. A curve adds a block only if it owns nodes; one whose
  // nodes are all vertices adds none, and the writing loop below must skip the same curves or the
  // header would be wrong.
  std::size_t blocks = mesh.vertices.size(), count = mesh.vertices.size();
  std::size_t min_tag = 0, max_tag = 0;
  for (auto const& nodes : curve_nodes) {
    if (nodes.empty()) continue;
    ++blocks;
    count += nodes.size();
  }
  // Nodes of no entity are not written and must not widen the tag range. Indices rise, so the
  // first owned node gives the minimum and the last one the maximum; 0 can mean "not found yet"
  // because tags start at 1.
  for (std::size_t i = 0; i < owner.size(); ++i) {
    if (owner[i].dim < 0) continue;
    if (min_tag == 0) min_tag = i + 1;
    max_tag = i + 1;
  }
  out << "$Nodes\n" << blocks << ' ' << count << ' ' << min_tag << ' ' << max_tag << '\n';
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
    out << "0 " << v + 1 << " 0 1\n" << mesh.vertices[v] + 1 << '\n';
    write_xyz(out, mesh, mesh.vertices[v]);
    out << '\n';
  }
  for (std::size_t c = 0; c < mesh.curves.size(); ++c) {
    std::vector<std::size_t> const& nodes = curve_nodes[c];
    if (nodes.empty()) continue;
    out << "1 " << c + 1 << " 0 " << nodes.size() << '\n';
    // A block lists all its node tags before all its coordinates, so both loops must run in the
    // same order.
    for (std::size_t node : nodes) out << node + 1 << '\n';
    for (std::size_t node : nodes) {
      write_xyz(out, mesh, node);
      out << '\n';
    }
  }
  out << "$EndNodes\n";
}

void write_elements(std::ostream& out, NetworkMesh const& mesh) {
  // One point element per vertex and one line element per pair of neighbouring nodes. Curves with
  // fewer than two nodes are left out here and in the loop below alike.
  std::size_t blocks = mesh.vertices.size(), count = mesh.vertices.size();
  for (NetworkMesh::Curve const& curve : mesh.curves) {
    if (curve.nodes.size() < 2) continue;
    ++blocks;
    count += curve.nodes.size() - 1;
  }
  out << "$Elements\n" << blocks << ' ' << count << ' ' << (count ? 1 : 0) << ' ' << count << '\n';
  // Runs on from points to lines without a gap, which makes the header's range of 1 to `count`
  // true.
  std::size_t tag = 0;
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
    out << "0 " << v + 1 << ' ' << kMshPoint << " 1\n" << ++tag << ' ' << mesh.vertices[v] + 1 << '\n';
  for (std::size_t c = 0; c < mesh.curves.size(); ++c) {
    std::vector<std::size_t> const& nodes = mesh.curves[c].nodes;
    if (nodes.size() < 2) continue;
    out << "1 " << c + 1 << ' ' << kMshLine << ' ' << nodes.size() - 1 << '\n';
    // A closed curve needs no extra step: nodes 0, 1, 2, 0 give three elements, the last leading
    // back to the start.
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k)
      out << ++tag << ' ' << nodes[k] + 1 << ' ' << nodes[k + 1] + 1 << '\n';
  }
  out << "$EndElements\n";
}

// JSON string literal.
std::string quoted(std::string const& s) {
  std::string q = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') {
      q += '\\';
      q += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(ch));
      q += buf;
    } else {
      q += ch;
    }
  }
  return q + "\"";
}

// Unlike write_xyz, this writes only the mesh's own dimension, without a padded zero.
void write_position(std::ostream& out, NetworkMesh const& mesh, std::size_t node) {
  out << '[';
  for (int k = 0; k < mesh.dim; ++k) out << (k ? "," : "") << exact(mesh.points[node * mesh.dim + k]);
  out << ']';
}

// The positions of a curve; a closed curve's last entry is its first node,
// which closes the ring as GeoJSON wants.
void write_positions(std::ostream& out, NetworkMesh const& mesh, NetworkMesh::Curve const& c) {
  out << '[';
  for (std::size_t k = 0; k < c.nodes.size(); ++k) {
    if (k) out << ',';
    write_position(out, mesh, c.nodes[k]);
  }
  out << ']';
}

// GeoJSON takes the first ring as the outer boundary and the others as holes, so `rings` must
// already be in that order.
void write_polygon(std::ostream& out, NetworkMesh const& mesh,
                   std::vector<NetworkMesh::Curve const*> const& rings) {
  out << '[';
  for (std::size_t k = 0; k < rings.size(); ++k) {
    if (k) out << ',';
    write_positions(out, mesh, *rings[k]);
  }
  out << ']';
}

// `curves` must not be empty: the end of the function relies on at least one part.
// write_network_geojson passes over groups without curves for this reason.
void write_group_geometry(std::ostream& out, NetworkMesh const& mesh,
                          std::vector<NetworkMesh::Curve const*> const& curves) {
  // Rings by polygon, outer ring first; lines apart.
  std::map<std::size_t, std::vector<NetworkMesh::Curve const*>> polygons;
  std::vector<NetworkMesh::Curve const*> lines;
  for (NetworkMesh::Curve const* c : curves) {
    // GeoJSON rings need four positions with the first repeated last. A meshed triangle 0, 1, 2, 0
    // just qualifies; a loop 0, 1, 0 does not and is written as a line.
    bool const ring = c->nodes.size() >= 4 && c->nodes.front() == c->nodes.back();
    if (c->role == CurveRole::line || !ring) {
      lines.push_back(c);
      continue;
    }
    // Keyed by polygon id, so rings of one polygon meet even when other curves lie between them.
    // An outer ring goes to the front even if its holes came first, and holes keep their order.
    auto& rings = polygons[c->polygon];
    if (c->role == CurveRole::outer) rings.insert(rings.begin(), c);
    else rings.push_back(c);
  }
  std::vector<std::string> parts;
  if (!polygons.empty()) {
    std::ostringstream g;
    if (polygons.size() == 1) {
      g << R"({"type":"Polygon","coordinates":)";
      write_polygon(g, mesh, polygons.begin()->second);
    } else {
      g << R"({"type":"MultiPolygon","coordinates":[)";
      bool first = true;
      for (auto const& p : polygons) {
        if (!first) g << ',';
        first = false;
        write_polygon(g, mesh, p.second);
      }
      g << ']';
    }
    g << '}';
    parts.push_back(g.str());
  }
  if (!lines.empty()) {
    std::ostringstream g;
    if (lines.size() == 1) {
      g << R"({"type":"LineString","coordinates":)";
      write_positions(g, mesh, *lines[0]);
    } else {
      g << R"({"type":"MultiLineString","coordinates":[)";
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k) g << ',';
        write_positions(g, mesh, *lines[k]);
      }
      g << ']';
    }
    g << '}';
    parts.push_back(g.str());
  }
  // There are at most two parts, one for all polygons and one for all lines; only a group with
  // both needs a collection.
  if (parts.size() == 1) {
    out << parts[0];
  } else {
    out << R"({"type":"GeometryCollection","geometries":[)" << parts[0] << ',' << parts[1] << "]}";
  }
}

}  // namespace

void write_network_msh(std::ostream& out, NetworkMesh const& mesh) {
  // Version 4.1, with 0 for text instead of binary and 8 for the size in bytes of a size_t.
  out << "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n";
  // The leading 1 in each entry is the dimension of the group, and the tag g + 1 is the one
  // write_entities puts on its curves.
  out << "$PhysicalNames\n" << mesh.groups.size() << '\n';
  for (std::size_t g = 0; g < mesh.groups.size(); ++g)
    out << "1 " << g + 1 << " \"" << msh_name(mesh.groups[g]) << "\"\n";
  out << "$EndPhysicalNames\n";
  write_entities(out, mesh);
  std::vector<node_owner> const owner = owners(mesh);
  write_nodes(out, mesh, owner);
  write_elements(out, mesh);
  // Sizes are written only when there is exactly one per node; otherwise the section is left out.
  if (!mesh.sizes.empty() && mesh.sizes.size() == mesh.node_count()) {
    // Only nodes with an entity appear in $Nodes, so the count and the values below must skip the
    // others too.
    std::size_t written = 0;
    for (node_owner const& o : owner) written += o.dim >= 0;
    // One string tag (the view's name), one real tag (time), three integer
    // tags (time step, components, node count).
    out << "$NodeData\n1\n\"size\"\n1\n0\n3\n0\n1\n" << written << '\n';
    for (std::size_t i = 0; i < owner.size(); ++i)
      if (owner[i].dim >= 0) out << i + 1 << ' ' << exact(mesh.sizes[i]) << '\n';
    out << "$EndNodeData\n";
  }
}

void write_network_geojson(std::ostream& out, NetworkMesh const& mesh) {
  // Holds pointers into mesh.curves, grouped without copying any nodes. Curves with an unknown
  // group or fewer than two nodes are dropped.
  std::vector<std::vector<NetworkMesh::Curve const*>> by_group(mesh.groups.size());
  for (NetworkMesh::Curve const& c : mesh.curves)
    if (c.group < by_group.size() && c.nodes.size() >= 2) by_group[c.group].push_back(&c);
  out << R"({"type":"FeatureCollection","features":[)";
  // A flag is needed because group 0 may be empty; testing the index would then put a comma before
  // the first feature.
  bool first = true;
  for (std::size_t g = 0; g < by_group.size(); ++g) {
    if (by_group[g].empty()) continue;
    std::size_t elements = 0;
    for (NetworkMesh::Curve const* c : by_group[g]) elements += c->nodes.size() - 1;
    out << (first ? "\n" : ",\n") << R"({"type":"Feature","properties":{"name":)"
        << quoted(mesh.groups[g]) << R"(,"elements":)" << elements << R"(},"geometry":)";
    write_group_geometry(out, mesh, by_group[g]);
    out << '}';
    first = false;
  }
  out << "\n]}\n";
}

// Copies all points, even those on no curve, so node indices stay valid without renumbering. Edges
// are pushed directly because LineMesh::add_chain would append new nodes for each curve and split
// the shared junctions.
LineMesh network_line_mesh(NetworkMesh const& mesh) {
  LineMesh m;
  m.dim = mesh.dim;
  m.points = mesh.points;
  if (mesh.sizes.size() == mesh.node_count()) m.sizes = mesh.sizes;
  for (NetworkMesh::Curve const& c : mesh.curves)
    for (std::size_t k = 0; k + 1 < c.nodes.size(); ++k) m.edges.push_back({c.nodes[k], c.nodes[k + 1]});
  return m;
}

namespace {
bool is_geojson_output(std::string const& path) {
  std::string const ext = extension_of(path);
  return ext == "geojson" || ext == "json";
}
}  // namespace

bool is_network_output(std::string const& path) {
  return is_geojson_output(path) || format_of(path) != Format::unknown;
}

bool write_network_file(std::string const& path, NetworkMesh const& mesh, std::string const& title,
                        std::string& error) {
  // Checked before anything is opened, so an unknown extension creates no file.
  if (!is_network_output(path)) {
    error = path + ": unknown output format (use the extension .geojson, " + known_extensions() +
            ")";
    return false;
  }
  bool const msh = format_of(path) == Format::msh;
  // The remaining formats know nothing of groups or vertices. The vertices are passed along as
  // marker positions, while the input curve stays empty.
  if (!msh && !is_geojson_output(path)) {
    PictureInfo info;
    info.title = title;
    info.input_dim = mesh.dim;
    for (std::size_t v : mesh.vertices)
      for (int k = 0; k < mesh.dim; ++k) info.input_nodes.push_back(mesh.points[v * mesh.dim + k]);
    return write_mesh_file(path, network_line_mesh(mesh), info, error);
  }
  std::ofstream out(path);
  if (!out) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  if (msh) write_network_msh(out, mesh);
  else write_network_geojson(out, mesh);
  // Closing flushes what is still buffered, so an error such as a full disk may show only now. The
  // stream therefore has to be tested after the close.
  out.close();
  if (!out) {
    error = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace filum_tool
