/*
 * Carries a subcommand from its option tables to its written files. Arguments are checked first,
 * then the point file is read into a table, repacked as matrices with one column per point for the
 * library, and the resulting chain is turned into a mesh and written. Steps that can fail either
 * return false with a message for the caller to print, or print it themselves and hand back an
 * exit status. Loading relies on the earlier argument check, and the functions that explain a
 * library status search the same table and options again for the value at fault.
 */
#include "run.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "text_format.h"
#include "writers.h"

namespace filum_cli {

using filum_tool::LineMesh;
using filum_tool::PointTable;

std::vector<OptionSpec> input_options() {
  return {
      {"columns", 0, "LIST",
       "names of the input columns, e.g. x,y,size or x,y,z,m11,m12,m22,m13,m23,m33 "
       "(default: the file's header, else 2 values x,y, 3 x,y,z, 4 x,y,z,size)",
       Value::text, nullptr},
      {"size", 0, "H", "target size at every input node (replaces a size column)",
       Value::positive, nullptr},
  };
}

// The msh-version row can only ask for some output option; that one of the outputs is a .msh file
// is checked later in check_output_names.
std::vector<OptionSpec> output_options() {
  return {
      {"output", 'o', "FILE",
       "write the mesh to FILE, format by extension: .msh (Gmsh), .vtu (VTK XML), .vtk "
       "(legacy VTK polydata), .csv, .svg (picture); repeatable; '-' or no -o: CSV to "
       "standard output",
       Value::text, nullptr},
      {"msh-version", 0, "V", "MSH version of the .msh outputs: 4.1 (default) or 2.2",
       Value::text, "output"},
      {"quiet", 'q', nullptr, "print no summary line and no progress", Value::flag, nullptr},
      {"help", 'h', nullptr, "show this help", Value::flag, nullptr},
  };
}

// Rows are copied in group order. The tables built here hold pointers to string literals, so the
// copies stay valid after the groups are gone.
std::vector<OptionSpec> join_options(std::vector<std::vector<OptionSpec>> const& groups) {
  std::vector<OptionSpec> all;
  for (auto const& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

// The defaults named in these help texts live in the initialisers of CountOptions; change both
// together.
std::vector<OptionSpec> count_options() {
  return {
      {"nefs-min", 0, "N", "least element count (default 1)", Value::count, nullptr},
      {"nefs-max", 0, "N", "greatest element count (default 4294967295)", Value::count,
       nullptr},
      {"even", 0, nullptr, "make the element count even", Value::flag, nullptr},
      {"chordal-error", 0, "E",
       "positive: largest distance from the input curve to the new edges; negative: "
       "largest sag relative to the local radius of curvature; 0: none (default)",
       Value::real, nullptr},
      {"min-size", 0, "H", "least size that the chordal control may impose (default 0)",
       Value::non_negative, "chordal-error"},
  };
}

// The default in this text is repeated as the starting value of max_elements in within_limit.
std::vector<OptionSpec> limit_options() {
  return {
      {"max-elements", 0, "N",
       "refuse to mesh when the estimated element count exceeds N (default 10000000)",
       Value::count, nullptr},
  };
}

int fail(char const* command, std::string const& message) {
  std::cerr << "filum " << command << ": " << message << '\n';
  return exit_failure;
}

int usage_error(char const* command, std::string const& message) {
  std::cerr << "filum " << command << ": " << message << "\n(see 'filum " << command
            << " --help')\n";
  return exit_usage;
}

namespace {

// Parses the names into a list that is thrown away, only to learn whether they are valid. Bad
// names are thus refused before the input is opened, and load_input can parse the same text again
// without looking at the result.
bool check_columns_option(Arguments const& args, std::string& error) {
  std::vector<filum_tool::Column> columns;
  if (args.has("columns") &&
      !filum_tool::parse_column_names(args.text("columns"), columns, error)) {
    error = "--columns: " + error;
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first problem, so error describes one fault: the number of files, then the column
// names, then the outputs.
bool check_file_command(Arguments const& args, std::string& error) {
  std::size_t const files = args.positional().size();
  if (files != 1) {
    error = files == 0 ? "no input file given (a point file, or '-' for standard input)"
                       : "expected one input file, found " + std::to_string(files) + " arguments";
    return false;
  }
  return check_columns_option(args, error) && check_output_names(args, error);
}

// Call check_file_command first: the first positional argument is taken without a test, and the
// result of parsing --columns is dropped. Without --columns the list stays empty and read_points
// or read_point_file gets no names.
bool load_input(Arguments const& args, Input& input, std::string& error) {
  input.path = args.positional()[0];
  std::vector<filum_tool::Column> columns;
  if (args.has("columns")) filum_tool::parse_column_names(args.text("columns"), columns, error);
  if (input.path == "-") {
    // Later messages start with input.path, so they say "stdin" instead of a bare dash.
    input.path = "stdin";
    return filum_tool::read_points(std::cin, input.path, columns, input.table, error);
  }
  return filum_tool::read_point_file(input.path, columns, input.table, error);
}

// With one point in a.txt, a least of 2 and an empty why, the message is "a.txt: 1 point read, at
// least 2 needed".
bool enough_points(Input const& input, std::size_t least, std::string const& why,
                   std::string& error) {
  std::size_t const n = input.table.count();
  if (n >= least) return true;
  error = input.path + ": " + std::to_string(n) + (n == 1 ? " point read" : " points read") +
          ", at least " + std::to_string(least) + " needed" + (why.empty() ? "" : " " + why);
  return false;
}

// The table stores its coordinates point after point, and point j becomes column j. In 3D, the y
// of point 2 is read from coords[2 * 3 + 1], which is element 7.
tavix::dense2D<double> positions(PointTable const& table) {
  tavix::dense2D<double> pos(table.dim, table.count());
  for (std::size_t j = 0; j < table.count(); ++j)
    for (int k = 0; k < table.dim; ++k) pos(k, j) = table.coords[j * table.dim + k];
  return pos;
}

// --size wins over a size column and gives every point the same value. The values of a column are
// copied unchecked; if the library rejects one, where_sizes finds its line.
bool node_sizes(Arguments const& args, Input const& input, tavix::dense1D<double, 8>& sizes,
                std::string& error) {
  std::size_t const n = input.table.count();
  if (args.has("size")) {
    double h = 0;
    if (!args.number("size", h, error)) return false;
    sizes = tavix::dense1D<double, 8>(n, h);
    return true;
  }
  if (!input.table.has_sizes()) {
    error = input.path + ": no sizes: give a size column or --size H";
    return false;
  }
  sizes = tavix::dense1D<double, 8>(n);
  for (std::size_t j = 0; j < n; ++j) sizes[j] = input.table.field[j];
  return true;
}

// Same layout as positions(), with field_width values per point: with a width of 3, the metric of
// point 2 starts at field[6].
tavix::dense2D<double> node_metrics(PointTable const& table) {
  int const w = table.field_width;
  tavix::dense2D<double> m(w, table.count());
  for (std::size_t j = 0; j < table.count(); ++j)
    for (int k = 0; k < w; ++k) m(k, j) = table.field[j * w + k];
  return m;
}

// Coordinates are copied once per chain entry, so an index that occurs twice, as at the seam of a
// closed chain, gives two points. sizes and params are stored as given and not looked up through
// chain, so they must already be in chain order. An empty pos has no rows, and the dimension then
// falls back to 2.
LineMesh chain_mesh(tavix::dense2D<double> const& pos, tavix::dense1D<unsigned int, 8> const& chain,
                    std::vector<double> sizes, std::vector<double> params) {
  LineMesh mesh;
  mesh.dim = pos.rows() ? static_cast<int>(pos.rows()) : 2;
  std::vector<double> pts;
  pts.reserve(chain.size() * mesh.dim);
  for (std::size_t i = 0; i < chain.size(); ++i)
    for (int k = 0; k < mesh.dim; ++k) pts.push_back(pos(k, chain[i]));
  mesh.add_chain(pts);
  mesh.sizes = std::move(sizes);
  mesh.params = std::move(params);
  return mesh;
}

// Flattens column by column, so the values of node j start at j * metric_width. Clearing first
// makes a second call replace the metrics instead of appending to them.
void set_metrics(LineMesh& mesh, tavix::dense2D<double> const& metrics) {
  mesh.metric_width = static_cast<int>(metrics.rows());
  mesh.metrics.clear();
  mesh.metrics.reserve(metrics.rows() * metrics.cols());
  for (std::size_t j = 0; j < metrics.cols(); ++j)
    for (std::size_t k = 0; k < metrics.rows(); ++k) mesh.metrics.push_back(metrics(k, j));
}

// Leading principal minors of a packed metric, all positive for a positive
// definite one.
bool positive_definite(double const* m, int width) {
  // The packed order is m11, m12, m22, m13, m23, m33, so the 2D metric is also the leading block
  // of the 3D one. For (2, 1, 3) the minors are 2 and 2 * 3 - 1 * 1 = 5, which passes. A NaN makes
  // a comparison false and is rejected. Any width other than 3 reads six values.
  if (width == 3) return m[0] > 0 && m[0] * m[2] - m[1] * m[1] > 0;
  double const a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
  // Determinant of the symmetric matrix with rows (a, b, d), (b, c, e), (d, e, f), expanded along
  // the first row.
  double const det = a * (c * f - e * e) - b * (b * f - e * d) + d * (b * e - c * d);
  return a > 0 && a * c - b * b > 0 && det > 0;
}

// A metric M gives a step t the length sqrt(t'Mt), so the size it asks for along t is |t| /
// sqrt(t'Mt). With the metric (4, 0, 1) and t = (2, 0), len2 is 4 and q is 16, which gives 0.5;
// along y the same metric gives 1. With fewer than two nodes, or fewer metric columns than nodes,
// the result is all zeros.
std::vector<double> sizes_along_chain(LineMesh const& mesh, tavix::dense2D<double> const& metrics) {
  std::size_t const n = mesh.node_count();
  std::vector<double> sizes(n, 0.0);
  if (n < 2 || metrics.cols() < n) return sizes;
  for (std::size_t i = 0; i < n; ++i) {
    // The local direction: the chord through the node's neighbours.
    std::size_t const a = i == 0 ? 0 : i - 1, b = i + 1 == n ? i : i + 1;
    // In 2D the third component stays zero and is not used. The length of t cancels out in len2 /
    // q, so the chord needs no normalising.
    double t[3] = {0, 0, 0}, len2 = 0;
    for (int k = 0; k < mesh.dim; ++k) {
      t[k] = mesh.coord(b, k) - mesh.coord(a, k);
      len2 += t[k] * t[k];
    }
    double const* m = metrics.col(i);
    double q = m[0] * t[0] * t[0] + 2 * m[1] * t[0] * t[1] + m[2] * t[1] * t[1];
    if (mesh.dim == 3) q += 2 * m[3] * t[0] * t[2] + 2 * m[4] * t[1] * t[2] + m[5] * t[2] * t[2];
    // q is zero when the two neighbours coincide; the size is then 0 instead of the result of a
    // division by zero.
    sizes[i] = q > 0 ? std::sqrt(len2 / q) : 0.0;
  }
  return sizes;
}

namespace {

// Follows the precedence of node_sizes: --size is blamed first, since it replaces the column.
// Otherwise the first bad row of the table is named by its line in the file. An empty result means
// that no culprit was found, and the caller then adds no second line.
std::string where_sizes(Input const* input, Arguments const& args) {
  if (args.has("size")) return "--size " + args.text("size") + " is not a positive size";
  if (!input || !input->table.has_sizes()) return "";
  PointTable const& t = input->table;
  // The negated test also catches NaN, which a plain "<= 0" would let through.
  for (std::size_t j = 0; j < t.count(); ++j)
    if (!(t.field[j] > 0) || std::isinf(t.field[j]))
      return input->path + ":" + std::to_string(t.source_lines[j]) + ": size " +
             filum_tool::brief(t.field[j], 6) + " is not a positive size";
  return "";
}

// Reports the first point whose metric fails positive_definite, stepping through the field by its
// width. The result is empty when there are no metrics or they all pass.
std::string where_metrics(Input const* input) {
  if (!input || !input->table.has_metrics()) return "";
  PointTable const& t = input->table;
  int const w = t.field_width;
  for (std::size_t j = 0; j < t.count(); ++j)
    if (!positive_definite(&t.field[j * w], w))
      return input->path + ":" + std::to_string(t.source_lines[j]) +
             ": the metric is not positive definite";
  return "";
}

// Names must match the library's argument name exactly, including case. An unlisted name gives an
// empty hint.
std::string where_from_options(std::string const& argument) {
  struct Hint {
    char const* argument;
    char const* hint;
  };
  static Hint const hints[] = {
      {"nefs", "check --elements and the points"},
      {"h0", "check the first value of --sizes"},
      {"h1", "check the second value of --sizes"},
      {"V", "check --translate"},
      {"C", "check --from, --center and --angle or --axis"},
  };
  for (Hint const& h : hints)
    if (argument == h.argument) return h.hint;
  return "";
}

}  // namespace

std::string explain_curve_status(int status, Input const* input, Arguments const& args) {
  std::string message = filum_tool::describe_curve_status(status);
  std::string where;
  // A background size is spread from the points' own sizes or metrics.
  bool const from_metrics = input && input->table.has_metrics() && !args.has("size");
  // Status -304 is traced to the metrics when the points have them and --size is absent, and to
  // the sizes otherwise. The other size and metric codes have a fixed source.
  if (status == -302 || status == -301 || (status == -304 && !from_metrics))
    where = where_sizes(input, args);
  else if (status == -303 || status == -304)
    where = where_metrics(input);
  else if (status == -2 && input)
    where = "check the points of " + input->path + " (" + std::to_string(input->table.count()) +
            (input->table.count() == 1 ? " point read)" : " points read)");
  else if (!filum_tool::curve_status_option(status).empty() &&
           filum_tool::curve_status_option(status)[0] == '-') {
    // Option names are stored without dashes, so the two leading ones are cut: "--max-size"
    // becomes "max-size". The location line is added only when the user gave that option.
    std::string const option = filum_tool::curve_status_option(status).substr(2);
    if (args.has(option)) where = "--" + option + " " + args.text(option) + " was given";
  }
  if (!where.empty()) message += "\n  " + where;
  return message;
}

// Here the name of the rejected argument, not the status number, picks the place to search. input
// may be null for a command without a point file; the helpers then give an empty location, and a
// rejected "indices" falls through to the option hints.
std::string explain_status(filum_tool::Call call, int status, Input const* input,
                           Arguments const& args) {
  std::string message = filum_tool::describe_status(call, status);
  std::string const argument = filum_tool::rejected_argument(call, status);

  std::string where;
  if (argument == "sizes")
    where = where_sizes(input, args);
  else if (argument == "metrics")
    where = where_metrics(input);
  else if (argument == "indices" && input)
    where = "check the points of " + input->path + " (" + std::to_string(input->table.count()) +
            (input->table.count() == 1 ? " point read)" : " points read)");
  else
    where = where_from_options(argument);
  if (!where.empty()) message += "\n  " + where;
  return message;
}

namespace {

// Starts with lo above hi, which marks an empty range and prints as "-". Starting hi at 0 suits
// lengths and sizes, which are not negative. A NaN leaves both ends as they were, because of the
// argument order in min and max.
struct Range {
  double lo = std::numeric_limits<double>::infinity(), hi = 0;
  void take(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  std::string text() const {
    return lo > hi ? "-" : filum_tool::brief(lo) + " .. " + filum_tool::brief(hi);
  }
};

// Edge lengths are measured from the final coordinates, so they show what was built, while the
// target range comes from the sizes stored in the mesh.
void print_summary(std::ostream& out, char const* command, LineMesh const& mesh,
                   std::vector<std::string> const& files, std::string const& note) {
  Range edges, targets;
  for (auto const& e : mesh.edges) {
    double s = 0;
    for (int k = 0; k < mesh.dim; ++k) {
      double const d = mesh.coord(e[1], k) - mesh.coord(e[0], k);
      s += d * d;
    }
    edges.take(std::sqrt(s));
  }
  // Sizes of 1e300 and above stay out of the range; if none is left, it prints as "-".
  for (double h : mesh.sizes)
    if (h < 1e300) targets.take(h);
  out << command << ": " << mesh.edges.size() << " elements, " << mesh.node_count()
      << " nodes, edge length " << edges.text();
  if (!mesh.sizes.empty()) out << " (target size " << targets.text() << ")";
  if (!note.empty()) out << ", " << note;
  for (std::size_t k = 0; k < files.size(); ++k) out << (k ? ", " : ", wrote ") << files[k];
  out << '\n';
}

}  // namespace

bool wants_picture(Arguments const& args) {
  for (std::string const& f : args.all("output"))
    if (filum_tool::format_of(f) == filum_tool::Format::svg) return true;
  return false;
}

// One .msh file among several outputs is enough to justify --msh-version. write_outputs relies on
// the version check made here, since it treats every text other than "2.2" as 4.1.
bool check_output_names(Arguments const& args, std::string& error) {
  bool msh = false;
  for (std::string const& f : args.all("output")) {
    filum_tool::Format const format = filum_tool::format_of(f);
    if (format == filum_tool::Format::unknown) {
      error = f + ": unknown output format (use the extension " +
              filum_tool::known_extensions() + ", or '-' for CSV on standard output)";
      return false;
    }
    msh = msh || format == filum_tool::Format::msh;
  }
  if (args.has("msh-version")) {
    std::string const& v = args.text("msh-version");
    if (v != "4.1" && v != "2.2") {
      error = "--msh-version: '" + v + "' is not 4.1 or 2.2";
      return false;
    }
    if (!msh) {
      error = "--msh-version does nothing without a .msh output";
      return false;
    }
  }
  return true;
}

// Picks the field that drives the estimate: the table's metrics, one size per point, or none. A
// sizes array shorter than the table counts as absent, so a caller without sizes can pass an empty
// one.
CountEstimate estimate_input(Input const& input, tavix::dense1D<double, 8> const& sizes,
                             bool metrics) {
  PointTable const& t = input.table;
  if (metrics) return estimate_count(t, t.field, t.field_width, input.path);
  if (sizes.size() < t.count()) return estimate_count(t, {}, 0, input.path);
  return estimate_count(t, std::vector<double>(sizes.begin(), sizes.end()), 1, input.path);
}

int write_outputs(char const* command, Arguments const& args, LineMesh& mesh,
                  filum_tool::PictureInfo const& info, Progress& progress,
                  std::string const& note) {
  // Done before the first file so that every output gets the same nodes. This changes the caller's
  // mesh.
  mesh.close_seam();
  std::vector<std::string> files = args.all("output");
  bool const to_stdout = files.empty() || std::count(files.begin(), files.end(), "-") > 0;
  filum_tool::MshVersion const msh = args.text("msh-version") == "2.2"
                                         ? filum_tool::MshVersion::v22
                                         : filum_tool::MshVersion::v41;
  // Files are written in the order given, and the first failure ends the command; files already
  // written stay on disk.
  for (std::string const& f : files) {
    progress.stage("writing " + (f == "-" ? std::string("CSV to standard output") : f));
    if (f == "-") {
      filum_tool::write_csv(std::cout, mesh);
      // Buffered output may fail only when it is flushed, so the stream is tested after the flush.
      std::cout.flush();
      if (!std::cout) return fail(command, "standard output: write failed");
      continue;
    }
    std::string error;
    if (!filum_tool::write_mesh_file(f, mesh, info, error, msh)) return fail(command, error);
  }
  if (files.empty()) {
    filum_tool::write_csv(std::cout, mesh);
    std::cout.flush();
    if (!std::cout) return fail(command, "standard output: write failed");
  }
  progress.finish();
  // The summary names real files only. When the CSV on standard output is the sole result, the
  // list is empty here and no summary is printed.
  files.erase(std::remove(files.begin(), files.end(), "-"), files.end());
  if (!args.has("quiet") && !files.empty())
    print_summary(to_stdout ? std::cerr : std::cout, command, mesh, files, note);
  return exit_ok;
}

// Options that were not given keep the values already in o. Equal bounds are accepted and pin the
// count to one value. On failure o may be partly filled.
bool read_count_options(Arguments const& args, CountOptions& o, std::string& error) {
  o.force_even = args.has("even");
  if (!args.count("nefs-min", o.nefs_min, error) || !args.count("nefs-max", o.nefs_max, error) ||
      !args.number("chordal-error", o.chordal_error, error) ||
      !args.number("min-size", o.min_size, error))
    return false;
  if (o.nefs_min > o.nefs_max) {
    error = "--nefs-min " + std::to_string(o.nefs_min) + " is above --nefs-max " +
            std::to_string(o.nefs_max);
    return false;
  }
  return true;
}

bool within_limit(char const* command, Arguments const& args, double estimate,
                  std::string const& overflow, std::string const& what, int& exit) {
  unsigned int max_elements = 10000000;
  std::string error;
  // The result is ignored because the option was declared as a count and checked as one; when it
  // is missing, the default above stays.
  args.count("max-elements", max_elements, error);
  // An estimate equal to the limit still passes: with the default, 10000000 goes on and 10000001
  // is refused. A non-empty overflow is refused whatever the estimate, and its text becomes the
  // message. exit is set only on refusal.
  if (overflow.empty() && !(estimate > max_elements)) return true;  // NaN: the library judges
  exit = fail(command, overflow.empty() ? too_many_elements(estimate, max_elements, what)
                                        : overflow);
  return false;
}

double bounded_count(CountEstimate const& e, CountOptions const& o) {
  // Without this return, std::min would pick nefs_max for a NaN and hide that there is no
  // estimate.
  if (std::isnan(e.elements)) return e.elements;
  // With bounds 10 and 100, an estimate of 7.5 becomes 10 and one of 250 becomes 100. Values in
  // between keep their fraction, and --even is not applied.
  return std::max<double>(o.nefs_min, std::min<double>(o.nefs_max, e.elements));
}

// Adds up the chords between consecutive node numbers, then divides by the total: nodes at x = 0,
// 1 and 4 get 0, 0.25 and 1. Edges are not consulted, so a closed chain needs its repeated seam
// node; call this before write_outputs closes the seam. Earlier parameters are replaced.
void chord_params(LineMesh& mesh) {
  std::size_t const n = mesh.node_count();
  mesh.params.assign(n, 0.0);
  double total = 0;
  for (std::size_t i = 1; i < n; ++i) {
    double s = 0;
    for (int k = 0; k < mesh.dim; ++k) {
      double const d = mesh.coord(i, k) - mesh.coord(i - 1, k);
      s += d * d;
    }
    total += std::sqrt(s);
    mesh.params[i] = total;
  }
  // A single node or coinciding nodes give a total of 0, and the parameters then stay 0.
  if (total > 0)
    for (double& t : mesh.params) t /= total;
}

}  // namespace filum_cli
