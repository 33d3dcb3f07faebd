// Writers of line meshes: Gmsh MSH 4.1 or 2.2 ASCII, VTK XML unstructured
// grids, legacy VTK polydata, CSV and SVG pictures. All write to a stream;
// write_mesh_file picks the format by the file's extension.
#pragma once

#include <ostream>
#include <string>

#include "line_mesh.h"

namespace filum_tool {

/// The MSH versions written: 4.1 (the current one) and 2.2 (for older readers).
enum class MshVersion { v41, v22 };

/// MSH ASCII: the nodes (tags from 1), 2-node line elements (type 1) of one
/// curve entity and, when the mesh has sizes, a "size" node data view. 4.1
/// declares the entity in $Entities; 2.2 gives each element its physical
/// and elementary tag 1.
void write_msh(std::ostream& out, LineMesh const& mesh, MshVersion version = MshVersion::v41);
/// VTK XML unstructured grid (.vtu), ASCII: the points, one VTK_LINE cell per
/// edge and, with sizes, a "size" point array.
void write_vtu(std::ostream& out, LineMesh const& mesh);
/// Legacy VTK ASCII polydata: POINTS, LINES and, with sizes, POINT_DATA size.
void write_vtk(std::ostream& out, LineMesh const& mesh);
/// CSV with a header: x,y[,z], then size or the metric columns
/// (m11,m12,m22[,m13,m23,m33]) when the mesh has them, then t when it has
/// parameters; one row per node in node order.
void write_csv(std::ostream& out, LineMesh const& mesh);
/// SVG picture: the input curve, the edges coloured by their length, the
/// nodes coloured by their size, a colour legend and axes with ticks; 3D
/// meshes are drawn in an oblique projection with an axis triad.
void write_svg(std::ostream& out, LineMesh const& mesh, PictureInfo const& info);

/// The output formats known by extension.
/// The extension of the file name at the end of `path`, in lower case and
/// without its dot; "" when the name has none.
std::string extension_of(std::string const& path);

enum class Format { msh, vtu, vtk, csv, svg, unknown };
Format format_of(std::string const& path);

/// The extensions of format_of, for messages: ".msh, .vtu, .vtk, .csv or .svg".
char const* known_extensions();

/// Writes `mesh` to `path` in the format of its extension. On failure returns
/// false and sets `error` to "PATH: problem".
bool write_mesh_file(std::string const& path, LineMesh const& mesh, PictureInfo const& info,
                     std::string& error, MshVersion msh_version = MshVersion::v41);

}  // namespace filum_tool
