// Reading point tables for the command-line tools: one point per line,
// values separated by commas and/or white space, 2 or 3 coordinates and
// optionally a size or a packed metric per point.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace filum_tool {

/// What one column of a point file holds.
enum class Column { x, y, z, size, m11, m12, m22, m13, m23, m33, ignored };

/// Points as read from a file, row by row.
struct PointTable {
  int dim = 0;                 ///< 2 or 3
  std::vector<double> coords;  ///< dim values per point
  /// Per-point field: empty, one size per point, or a packed metric per point
  /// (3 values in 2D, 6 in 3D, in the order m11 m12 m22 m13 m23 m33).
  std::vector<double> field;
  int field_width = 0;                    ///< 0 (none), 1 (size), 3 or 6 (metric)
  std::vector<std::size_t> source_lines;  ///< file line of each point

  std::size_t count() const { return dim == 0 ? 0 : coords.size() / dim; }
  bool has_sizes() const { return field_width == 1; }
  bool has_metrics() const { return field_width > 1; }
};

/// Parses a column list such as "x,y,size" or "x y z m11 m12 m22 m13 m23 m33".
/// Accepted names: x, y, z, size (or h), m11 .. m33, t, param or '-' for a
/// column to skip, and lon (long, longitude) and lat (latitude) as x and y:
/// geographic coordinates are taken as they are, in degrees. A unit may
/// follow a name after an underscore (x_km, lon_deg). On failure returns false and describes the problem.
bool parse_column_names(std::string const& text, std::vector<Column>& columns,
                        std::string& problem);

/// Reads a point table from `in`; `name` is used in messages.
///
/// A UTF-8 byte-order mark before the first line is skipped. Blank lines
/// and lines starting with '#' are skipped. The columns come
/// from `columns` when it is not empty, else from a header line (the first
/// line whose first field is not a number), else from the value count of the
/// first row: 2 is (x, y), 3 is (x, y, z), 4 is (x, y, z, size). With
/// `columns` given, a header line in the file is skipped. Every row must
/// have as many values as there are columns. On failure returns false and
/// sets `error` to "NAME:LINE: problem" (or "NAME: problem").
bool read_points(std::istream& in, std::string const& name, std::vector<Column> columns,
                 PointTable& table, std::string& error);

/// Opens `path` and reads it with read_points.
bool read_point_file(std::string const& path, std::vector<Column> const& columns, PointTable& table,
                     std::string& error);

}  // namespace filum_tool
