// Writers of line meshes: Gmsh MSH 4.1 ASCII, legacy VTK polydata, CSV and
// SVG pictures. All write to a stream; write_mesh_file picks the format by
// the file's extension.
#pragma once

#include <ostream>
#include <string>

#include "line_mesh.h"

namespace filum_tool {

/// MSH 4.1 ASCII: one curve entity, the nodes (tags from 1), 2-node line
/// elements (type 1) and, when the mesh has sizes, a "size" node data view.
void write_msh(std::ostream& out, LineMesh const& mesh);
/// Legacy VTK ASCII polydata: POINTS, LINES and, with sizes, POINT_DATA size.
void write_vtk(std::ostream& out, LineMesh const& mesh);
/// CSV with a header: x,y[,z][,size][,t], one row per node in node order.
void write_csv(std::ostream& out, LineMesh const& mesh);
/// SVG picture: the input curve, the edges coloured by their length, the
/// nodes coloured by their size, a colour legend and axes with ticks; 3D
/// meshes are drawn in an oblique projection with an axis triad.
void write_svg(std::ostream& out, LineMesh const& mesh, PictureInfo const& info);

/// The output formats known by extension.
enum class Format { msh, vtk, csv, svg, unknown };
Format format_of(std::string const& path);

/// Writes `mesh` to `path` in the format of its extension. On failure returns
/// false and sets `error` to "PATH: problem".
bool write_mesh_file(std::string const& path, LineMesh const& mesh, PictureInfo const& info,
                     std::string& error);

}  // namespace filum_tool
