/*
 * Serialises a LineMesh as MSH, VTU, legacy VTK or CSV text. write_mesh_file is the entry point
 * for paths: it settles the format from the extension, opens the file, hands the stream to one
 * writer and then checks that the data got out. The writers keep no state between calls and only
 * read the mesh. Optional per-node arrays are emitted only when their length fits the node count.
 * MSH numbers nodes from 1, while both VTK formats use the mesh's own zero-based indices.
 */
#include "writers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include "text_format.h"

namespace filum_tool {
namespace {

// A size array of the wrong length counts as absent, so the writers can index it by node without a
// further check; the column or view is then left out with no error.
bool has_sizes(LineMesh const& mesh) {
  return !mesh.sizes.empty() && mesh.sizes.size() == mesh.node_count();
}

bool has_params(LineMesh const& mesh) {
  return !mesh.params.empty() && mesh.params.size() == mesh.node_count();
}

// Asks for axis 2 even when mesh.dim is 2, because the MSH and VTK formats take three coordinates
// per point. write_csv loops over mesh.dim instead.
void write_point_xyz(std::ostream& out, LineMesh const& mesh, std::size_t node) {
  out << exact(mesh.coord(node, 0)) << ' ' << exact(mesh.coord(node, 1)) << ' '
      << exact(mesh.coord(node, 2));
}

}  // namespace

namespace {

struct Box {
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
};

Box bounding_box(LineMesh const& mesh) {
  Box b;
  for (std::size_t i = 0; i < mesh.node_count(); ++i) {
    for (int k = 0; k < 3; ++k) {
      double const c = mesh.coord(i, k);
      // The first node sets both bounds, so the initial zeros don't leak in: x values 5 and 7 give
      // 5..7, not 0..7. A mesh without nodes keeps the all-zero box.
      b.lo[k] = i == 0 ? c : std::min(b.lo[k], c);
      b.hi[k] = i == 0 ? c : std::max(b.hi[k], c);
    }
  }
  return b;
}

void write_msh41(std::ostream& out, LineMesh const& mesh) {
  std::size_t const n = mesh.node_count();
  std::size_t const ne = mesh.edges.size();
  Box const box = bounding_box(mesh);
  out << "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n";
  // One curve entity (tag 1) carries every node and element.
  out << "$Entities\n0 1 0 0\n1";
  for (double v : box.lo) out << ' ' << exact(v);
  for (double v : box.hi) out << ' ' << exact(v);
  // The zeros say that the curve has no physical groups and no bounding points.
  out << " 0 0\n$EndEntities\n";

  out << "$Nodes\n";
  if (n == 0) {
    out << "0 0 0 0\n";
  } else {
    // The first line holds blocks, nodes, lowest tag and highest tag; the second holds entity
    // dimension, entity tag, parametric flag and nodes in the block. Three nodes give "1 3 1 3"
    // and "1 1 0 3".
    out << "1 " << n << " 1 " << n << "\n1 1 0 " << n << "\n";
    // MSH 4.1 lists all tags of a block before its coordinates, so both loops must run in the same
    // node order.
    for (std::size_t i = 0; i < n; ++i) out << i + 1 << '\n';
    for (std::size_t i = 0; i < n; ++i) {
      write_point_xyz(out, mesh, i);
      out << '\n';
    }
  }
  out << "$EndNodes\n";

  out << "$Elements\n";
  if (ne == 0) {
    out << "0 0 0 0\n";
  } else {
    // The block line reads entity dimension 1, entity tag 1, element type 1 (2-node line), then
    // the count. Edge {0, 1} in first place becomes "1 1 2" below.
    out << "1 " << ne << " 1 " << ne << "\n1 1 1 " << ne << "\n";
    for (std::size_t e = 0; e < ne; ++e)
      out << e + 1 << ' ' << mesh.edges[e][0] + 1 << ' ' << mesh.edges[e][1] + 1 << '\n';
  }
  out << "$EndElements\n";
}

void write_msh22(std::ostream& out, LineMesh const& mesh) {
  std::size_t const n = mesh.node_count();
  out << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" << n << '\n';
  for (std::size_t i = 0; i < n; ++i) {
    out << i + 1 << ' ';
    write_point_xyz(out, mesh, i);
    out << '\n';
  }
  out << "$EndNodes\n$Elements\n" << mesh.edges.size() << '\n';
  // Element type 1 (2-node line), two tags: physical 1, elementary 1.
  for (std::size_t e = 0; e < mesh.edges.size(); ++e)
    out << e + 1 << " 1 2 1 1 " << mesh.edges[e][0] + 1 << ' ' << mesh.edges[e][1] + 1 << '\n';
  out << "$EndElements\n";
}

}  // namespace

void write_msh(std::ostream& out, LineMesh const& mesh, MshVersion version) {
  if (version == MshVersion::v22)
    write_msh22(out, mesh);
  else
    write_msh41(out, mesh);
  std::size_t const n = mesh.node_count();
  if (has_sizes(mesh) && n > 0) {
    // One string tag (the view's name), one real tag (time), three integer
    // tags (time step, components, node count); the same in both versions.
    out << "$NodeData\n1\n\"size\"\n1\n0\n3\n0\n1\n" << n << '\n';
    // The tags here must match those given in the node section, hence the same i + 1.
    for (std::size_t i = 0; i < n; ++i) out << i + 1 << ' ' << exact(mesh.sizes[i]) << '\n';
    out << "$EndNodeData\n";
  }
}

void write_vtu(std::ostream& out, LineMesh const& mesh) {
  std::size_t const n = mesh.node_count();
  std::size_t const ne = mesh.edges.size();
  out << "<?xml version=\"1.0\"?>\n"
         "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
         "<UnstructuredGrid>\n<Piece NumberOfPoints=\""
      << n << "\" NumberOfCells=\"" << ne << "\">\n";
  if (has_sizes(mesh)) {
    out << "<PointData Scalars=\"size\">\n"
           "<DataArray type=\"Float64\" Name=\"size\" format=\"ascii\">\n";
    for (double s : mesh.sizes) out << exact(s) << '\n';
    out << "</DataArray>\n</PointData>\n";
  }
  out << "<Points>\n<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
  for (std::size_t i = 0; i < n; ++i) {
    write_point_xyz(out, mesh, i);
    out << '\n';
  }
  out << "</DataArray>\n</Points>\n<Cells>\n"
         "<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
  for (auto const& e : mesh.edges) out << e[0] << ' ' << e[1] << '\n';
  out << "</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
  // An offset is the end of a cell's entries in the connectivity array, so three edges give 2, 4,
  // 6.
  for (std::size_t e = 0; e < ne; ++e) out << 2 * (e + 1) << '\n';
  // Cell type 3 is VTK_LINE.
  out << "</DataArray>\n<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
  for (std::size_t e = 0; e < ne; ++e) out << "3\n";
  out << "</DataArray>\n</Cells>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
}

void write_vtk(std::ostream& out, LineMesh const& mesh) {
  std::size_t const n = mesh.node_count();
  std::size_t const ne = mesh.edges.size();
  out << "# vtk DataFile Version 3.0\nfilum line mesh\nASCII\nDATASET POLYDATA\n";
  out << "POINTS " << n << " double\n";
  for (std::size_t i = 0; i < n; ++i) {
    write_point_xyz(out, mesh, i);
    out << '\n';
  }
  out << "LINES " << ne << ' ' << 3 * ne << '\n';
  for (auto const& e : mesh.edges) out << "2 " << e[0] << ' ' << e[1] << '\n';
  if (has_sizes(mesh)) {
    out << "POINT_DATA " << n << "\nSCALARS size double 1\nLOOKUP_TABLE default\n";
    for (double s : mesh.sizes) out << exact(s) << '\n';
  }
}

void write_csv(std::ostream& out, LineMesh const& mesh) {
  // Storage order of a symmetric metric. The 2D entries come first, so width 3 uses a prefix of
  // the 3D list; width must not exceed 6.
  static char const* const kMetricNames[] = {"m11", "m12", "m22", "m13", "m23", "m33"};
  std::size_t const n = mesh.node_count();
  int const width = mesh.metric_width;
  bool const metrics = width > 0 && mesh.metrics.size() == n * width;
  // Metrics take precedence: a mesh carrying both gets no size column.
  bool const sizes = !metrics && has_sizes(mesh);
  bool const params = has_params(mesh);
  out << (mesh.dim == 3 ? "x,y,z" : "x,y") << (sizes ? ",size" : "");
  for (int k = 0; metrics && k < width; ++k) out << ',' << kMetricNames[k];
  out << (params ? ",t" : "") << '\n';
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < mesh.dim; ++k) out << (k ? "," : "") << exact(mesh.coord(i, k));
    if (sizes) out << ',' << exact(mesh.sizes[i]);
    for (int k = 0; metrics && k < width; ++k) out << ',' << exact(mesh.metrics[i * width + k]);
    if (params) out << ',' << exact(mesh.params[i]);
    out << '\n';
  }
}

std::string extension_of(std::string const& path) {
  std::size_t const slash = path.find_last_of('/');
  std::size_t const dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "out.d/mesh" yields "", while
  // "out.d/mesh.MSH" yields "msh".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // The cast matters because tolower is undefined for negative values, which a plain char may hold
  // for non-ASCII bytes.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

Format format_of(std::string const& path) {
  std::string const ext = extension_of(path);
  // "-" contains no dot, so the extension tests below would make it unknown.
  if (path == "-") return Format::csv;
  if (ext == "msh") return Format::msh;
  if (ext == "vtu") return Format::vtu;
  if (ext == "vtk") return Format::vtk;
  if (ext == "csv") return Format::csv;
  if (ext == "svg") return Format::svg;
  return Format::unknown;
}

// Must be kept in step with format_of, since write_mesh_file shows it in its error text.
char const* known_extensions() { return ".msh, .vtu, .vtk, .csv or .svg"; }

bool write_mesh_file(std::string const& path, LineMesh const& mesh, PictureInfo const& info,
                     std::string& error, MshVersion msh_version) {
  // Settled before opening, so an unknown extension neither creates nor truncates a file.
  Format const format = format_of(path);
  if (format == Format::unknown) {
    error = path + ": unknown output format (use the extension " + known_extensions() + ")";
    return false;
  }
  std::ofstream out(path);
  if (!out) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  switch (format) {
    case Format::msh:
      write_msh(out, mesh, msh_version);
      break;
    case Format::vtu:
      write_vtu(out, mesh);
      break;
    case Format::vtk:
      write_vtk(out, mesh);
      break;
    case Format::csv:
      write_csv(out, mesh);
      break;
    case Format::svg:
      write_svg(out, mesh, info);
      break;
    case Format::unknown:
      break;
  }
  // Closing flushes the buffer, so a late failure such as a full disk may show only now; the
  // stream must be tested after this call. A failed write leaves the partial file in place.
  out.close();
  if (!out) {
    error = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace filum_tool
