/*
 * Reads text tables of points into flat coordinate and field arrays. read_point_file opens the
 * path and passes the stream to read_points, which goes through it line by line. The column layout
 * must be settled before any row is stored, because check_layout sets the dimension and field
 * width that size each row; it comes from the caller, a header line or the first row's value
 * count. After that, each value is placed by its column's meaning and not by its position in the
 * file. The first problem ends the reading, with a message that gives the line where there is one.
 */
#include "point_file.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace filum_tool {
namespace {

struct NamedColumn {
  char const* name;
  Column column;
};

// Names are stored in lower case, since column_from_name lowers its key before comparing. Several
// names may share a column, so a list with both size and h counts as giving size twice.
constexpr NamedColumn kColumnNames[] = {
    {"x", Column::x},           {"y", Column::y},      {"z", Column::z},     {"size", Column::size},
    {"h", Column::size},        {"m11", Column::m11},  {"m12", Column::m12}, {"m22", Column::m22},
    {"m13", Column::m13},       {"m23", Column::m23},  {"m33", Column::m33}, {"t", Column::ignored},
    {"param", Column::ignored}, {"-", Column::ignored},
    // Geographic columns are read as plane coordinates, as they are.
    {"lon", Column::x},         {"long", Column::x},   {"longitude", Column::x},
    {"lat", Column::y},         {"latitude", Column::y}};

// The carriage return counts as a separator, so lines ending in CR LF leave nothing extra on their
// last field.
bool is_separator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r'; }

// Runs of separators count as one, so "1,,2" gives two fields and not an empty one between them. A
// column can't be left blank in a row.
std::vector<std::string> split_fields(std::string const& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_separator(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// The whole text must be a number: "1.5" passes, "1.5m" and "" do not. errno is cleared first
// because strtod sets it on a range error but never resets it. Words such as "nan" and "inf" do
// pass here; read_points refuses them with its finiteness test.
bool parse_number(std::string const& text, double& value) {
  char const* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtod(begin, &end);
  return end != begin && *end == '\0' && errno != ERANGE;
}

// A '#' counts only when nothing but separators comes before it. In "1 2 # a" the '#' and the "a"
// are ordinary fields. When this returns false the line holds at least one field, which lets
// read_points use fields[0].
bool is_blank_or_comment(std::string const& line) {
  for (char c : line) {
    if (c == '#') return true;
    if (!is_separator(c)) return false;
  }
  return true;
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool column_from_name(std::string const& name, Column& column) {
  std::string const key = lower(name);
  for (NamedColumn const& entry : kColumnNames) {
    if (key == entry.name) {
      column = entry.column;
      return true;
    }
  }
  // A unit after an underscore, such as x_km or lon_deg, names the same column.
  std::size_t const unit = key.find('_');
  // The part before the first underscore holds no underscore itself, so the recursion goes one
  // level deep at most. "lon_deg" is looked up again as "lon"; "_x" fails because nothing comes
  // before the underscore.
  return unit != std::string::npos && unit > 0 && column_from_name(key.substr(0, unit), column);
}

int count_of(std::vector<Column> const& columns, Column c) {
  int n = 0;
  for (Column k : columns) n += (k == c);
  return n;
}

// Checks that the columns describe 2 or 3 coordinates and at most one field
// (a size, or a complete 2D or 3D metric), and sets the table's layout.
bool check_layout(std::vector<Column> const& columns, PointTable& table, std::string& problem) {
  static constexpr Column kAll[] = {Column::x,   Column::y,   Column::z,   Column::size,
                                    Column::m11, Column::m12, Column::m22, Column::m13,
                                    Column::m23, Column::m33};
  static char const* const kNames[] = {"x",   "y",   "z",   "size", "m11",
                                       "m12", "m22", "m13", "m23",  "m33"};
  // Ruling out repeats first means each count below is 0 or 1, so the sums over metric columns
  // tell how many different ones are present.
  for (int k = 0; k < 10; ++k) {
    if (count_of(columns, kAll[k]) > 1) {
      problem = std::string("column '") + kNames[k] + "' is given twice";
      return false;
    }
  }
  if (!count_of(columns, Column::x) || !count_of(columns, Column::y)) {
    problem = "the columns must include x and y";
    return false;
  }
  table.dim = count_of(columns, Column::z) ? 3 : 2;
  int const metric2d = count_of(columns, Column::m11) + count_of(columns, Column::m12) +
                       count_of(columns, Column::m22);
  int const metric3d = count_of(columns, Column::m13) + count_of(columns, Column::m23) +
                       count_of(columns, Column::m33);
  int const metric = metric2d + metric3d;
  bool const size = count_of(columns, Column::size) != 0;
  if (size && metric) {
    problem = "give either a size column or metric columns, not both";
    return false;
  }
  if (metric) {
    // In 2D, m11, m12, m22 give 3 and 0 and pass; adding m13 gives 3 and 1 and fails. In 3D a sum
    // of 6 can only mean that all six are there.
    bool const complete = table.dim == 2 ? (metric2d == 3 && metric3d == 0) : metric == 6;
    if (!complete) {
      problem = table.dim == 2 ? "a 2D metric needs exactly the columns m11, m12 and m22"
                               : "a 3D metric needs the columns m11, m12, m22, m13, m23 and m33";
      return false;
    }
    table.field_width = table.dim == 2 ? 3 : 6;
  } else {
    table.field_width = size ? 1 : 0;
  }
  return true;
}

// Used when neither the caller nor a header names the columns. Three values are taken as x, y, z,
// so a 2D table with sizes needs a header.
bool default_columns(std::size_t values, std::vector<Column>& columns, std::string& problem) {
  switch (values) {
    case 2:
      columns = {Column::x, Column::y};
      return true;
    case 3:
      columns = {Column::x, Column::y, Column::z};
      return true;
    case 4:
      columns = {Column::x, Column::y, Column::z, Column::size};
      return true;
    default:
      problem = "found " + std::to_string(values) +
                " values and no header; add a header line naming the columns, "
                "such as 'x,y,size' or 'x,y,m11,m12,m22'";
      return false;
  }
}

// Position of a column's value within the table's field, or -1.
int field_slot(Column c, int dim) {
  // The slots follow the packed order documented for PointTable::field. The -1 results are not
  // reached from read_points, because check_layout admits the 3D metric columns only with a z
  // column and ignored columns are skipped earlier.
  switch (c) {
    case Column::size:
      return 0;
    case Column::m11:
      return 0;
    case Column::m12:
      return 1;
    case Column::m22:
      return 2;
    case Column::m13:
      return dim == 3 ? 3 : -1;
    case Column::m23:
      return dim == 3 ? 4 : -1;
    case Column::m33:
      return dim == 3 ? 5 : -1;
    default:
      return -1;
  }
}

std::string located(std::string const& name, std::size_t line, std::string const& problem) {
  return name + ":" + std::to_string(line) + ": " + problem;
}

}  // namespace

bool parse_column_names(std::string const& text, std::vector<Column>& columns,
                        std::string& problem) {
  columns.clear();
  for (std::string const& field : split_fields(text)) {
    Column c;
    if (!column_from_name(field, c)) {
      problem = "unknown column name '" + field +
                "' (known: x, y, z, size, m11, m12, m22, m13, m23, m33, t, -, and lon, lat for x, y; a unit may follow an underscore, as in x_km)";
      return false;
    }
    columns.push_back(c);
  }
  if (columns.empty()) {
    problem = "no column names given";
    return false;
  }
  return true;
}

bool read_points(std::istream& in, std::string const& name, std::vector<Column> columns,
                 PointTable& table, std::string& error) {
  // The table is reset before anything can fail, so old contents are lost even on an error, and
  // rows stored before a bad line remain in it.
  table = PointTable();
  bool layout_known = false;
  std::string problem;
  if (!columns.empty()) {
    if (!check_layout(columns, table, problem)) {
      error = name + ": " + problem;
      return false;
    }
    layout_known = true;
  }

  std::string line;
  std::size_t line_number = 0;
  bool saw_header = false;
  while (std::getline(in, line)) {
    ++line_number;
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    if (line_number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (is_blank_or_comment(line)) continue;
    std::vector<std::string> const fields = split_fields(line);
    double value = 0.0;
    bool const first_row = table.source_lines.empty();
    // Applies at most once and only before the first stored row. A later line of words goes on to
    // the number checks and is reported as an error.
    if (layout_known && first_row && !saw_header && !parse_number(fields[0], value)) {
      // Columns given by the caller: the file's own header line is skipped.
      saw_header = true;
      continue;
    }
    if (!layout_known) {
      // A first field that isn't a number makes the line a header; otherwise it is the first data
      // row, and it falls through to be stored below.
      if (!parse_number(fields[0], value)) {
        // A header line names the columns.
        if (!parse_column_names(line, columns, problem) || !check_layout(columns, table, problem)) {
          error = located(name, line_number, problem);
          return false;
        }
        layout_known = true;
        saw_header = true;
        continue;
      }
      if (!default_columns(fields.size(), columns, problem) ||
          !check_layout(columns, table, problem)) {
        error = located(name, line_number, problem);
        return false;
      }
      layout_known = true;
    }
    if (fields.size() != columns.size()) {
      error = located(name, line_number,
                      "expected " + std::to_string(columns.size()) + " values, found " +
                          std::to_string(fields.size()));
      return false;
    }
    std::size_t const coord0 = table.coords.size();
    std::size_t const field0 = table.field.size();
    // Room for the whole row is added at once and filled by column, so values may come in any
    // order. With columns size, y, x the row "0.1 2 3" stores coordinates 3, 2 and field 0.1.
    table.coords.resize(coord0 + table.dim, 0.0);
    table.field.resize(field0 + table.field_width, 0.0);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (columns[k] == Column::ignored) continue;
      if (!parse_number(fields[k], value)) {
        error =
            located(name, line_number,
                    "'" + fields[k] + "' in column " + std::to_string(k + 1) + " is not a number");
        return false;
      }
      if (!std::isfinite(value)) {
        error = located(name, line_number,
                        "value in column " + std::to_string(k + 1) + " is not finite");
        return false;
      }
      switch (columns[k]) {
        case Column::x:
          table.coords[coord0] = value;
          break;
        case Column::y:
          table.coords[coord0 + 1] = value;
          break;
        case Column::z:
          table.coords[coord0 + 2] = value;
          break;
        default:
          table.field[field0 + field_slot(columns[k], table.dim)] = value;
          break;
      }
    }
    // Recorded only after the whole row has been accepted, which keeps one entry per complete
    // point. Its emptiness also tells the loop that no row has been stored yet.
    table.source_lines.push_back(line_number);
  }
  // getline ends the loop both at the end of the file and on a failed read; only bad() tells the
  // second apart.
  if (in.bad()) {
    error = name + ": read error";
    return false;
  }
  if (table.count() == 0) {
    error = name + ": no points found";
    return false;
  }
  return true;
}

bool read_point_file(std::string const& path, std::vector<Column> const& columns, PointTable& table,
                     std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  return read_points(in, path, columns, table, error);
}

}  // namespace filum_tool
