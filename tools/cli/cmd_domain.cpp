// filum domain: every curve of several point files, or of GeoJSON files,
// meshed as one network with mesh_network, and written as one mesh whose
// curves share their vertex nodes.
#include <filum_curves.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "geojson_reader.h"
#include "network_writers.h"
#include "run.h"
#include "text_format.h"

namespace filum_cli {
namespace {

namespace lib = tavix::filum;
using filum_tool::NetworkInput;

// Turns a list of curve files into one shared-vertex mesh and writes it to one or more network
// formats. The readers append curves to a NetworkInput and keep a parallel list of size vectors,
// where entry c belongs to curve c and is empty when that curve has no sizes of its own.
// run_domain checks the options, reads the files, holds an estimate of the element count against
// the limit, then packs the points into one coordinate table for mesh_network. The resulting mesh
// is renumbered by to_tool_mesh before the writers see it. Failures on the way come back as a
// false return with the message in an error string, or as a library status that explain puts into
// words.
constexpr double kDegree = 3.14159265358979323846 / 180;

// Strips the directory and the last extension to get a group name: "a/wing.v2.dat" gives
// "wing.v2". A dot in first position is part of the name, so ".dat" stays ".dat" instead of
// becoming empty.
std::string base_name(std::string const& path) {
  std::size_t const slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t const dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// One point file is one curve, closed when its first point equals its last
// (unless --open), with its size column when it has one.
bool read_point_curve(std::string const& path, std::vector<filum_tool::Column> const& columns,
                      bool open, NetworkInput& input, std::vector<std::vector<double>>& sizes,
                      std::string& error) {
  filum_tool::PointTable table;
  if (!filum_tool::read_point_file(path, columns, table, error)) return false;
  // With two points or more, the comparison of the first and last point below stays inside the
  // coordinate array.
  if (table.count() < 2) {
    error = path + ": " + std::to_string(table.count()) + " points read, at least 2 needed";
    return false;
  }
  // A dimension of 0 means that no earlier input has set one, so the first file decides and later
  // point files must agree with it.
  if (input.dim != 0 && table.dim != input.dim) {
    error = path + ": " + std::to_string(table.dim) + "D points, where the files before it are " +
            std::to_string(input.dim) + "D: the curves of a domain, and the vertices they " +
            "share, have one dimension";
    return false;
  }
  input.dim = table.dim;
  filum_tool::NetworkCurve c;
  c.points = table.coords;
  std::vector<double> h = table.has_sizes() ? table.field : std::vector<double>();
  std::size_t const n = table.count(), dim = static_cast<std::size_t>(table.dim);
  // The comparison is exact, coordinate by coordinate, with no tolerance: a ring whose last point
  // differs in the last digit is read as an open curve.
  bool const ring = std::equal(c.points.begin(), c.points.begin() + dim, c.points.end() - dim);
  // A closed curve is stored without its repeated point, so the last size goes too and points and
  // sizes stay aligned. A square given as 5 points becomes 4 with closed set. With n = 3 (A, B, A)
  // only two distinct points would remain, so such a file stays an open curve that runs there and
  // back.
  if (ring && !open && n > 3) {
    c.points.resize(c.points.size() - dim);
    if (!h.empty()) h.pop_back();
    c.closed = true;
  }
  // The group index is taken before the name is appended, so it is the position the name gets on
  // the next lines. Curve and size vector are pushed together to keep the two lists parallel.
  c.group = input.groups.size();
  c.origin = path;
  input.groups.push_back(base_name(path));
  input.curves.push_back(c);
  sizes.push_back(h);
  return true;
}

// Reads the files in command-line order, stopping at the first that fails. The --columns names are
// parsed once and apply to point files; the GeoJSON reader is not given them.
bool read_inputs(Arguments const& args, NetworkInput& input,
                 std::vector<std::vector<double>>& sizes, std::string& error) {
  std::vector<filum_tool::Column> columns;
  if (args.has("columns")) {
    std::string problem;
    if (!filum_tool::parse_column_names(args.text("columns"), columns, problem)) {
      error = "--columns: " + problem;
      return false;
    }
  }
  for (std::string const& path : args.positional()) {
    if (filum_tool::is_geojson_path(path)) {
      std::size_t const before = input.curves.size();
      if (!filum_tool::read_geojson_file(path, input, error)) return false;
      // A GeoJSON file may add several curves, so sizes grows by the same number of empty vectors.
      // If 2 curves were there and the file adds 3, sizes goes from 2 to 5 entries and a point
      // file read next still lands at its own curve's index.
      sizes.resize(sizes.size() + input.curves.size() - before);
    } else if (!read_point_curve(path, columns, args.has("open"), input, sizes, error)) {
      return false;
    }
  }
  return true;
}

// Fills the options that all curves start from; run_domain copies them per curve and adds the
// curve's own sizes. Angles are given in degrees and stored in radians.
bool read_domain_options(Arguments const& args, CountOptions const& counts, lib::curve_options& o,
                         std::string& error) {
  o.nefs_min = counts.nefs_min;
  o.nefs_max = counts.nefs_max;
  o.even = counts.force_even;
  // The sign of the chordal error selects its meaning: 0.01 is an absolute deviation, while -0.01
  // becomes a relative sag of 0.01. Zero sets neither field.
  if (counts.chordal_error > 0) o.chordal_error = counts.chordal_error;
  if (counts.chordal_error < 0) o.relative_sag = -counts.chordal_error;
  o.min_size = counts.min_size;
  double degrees = 0;
  if (!args.number("size", o.size, error) || !args.number("max-size", o.max_size, error) ||
      !args.number("gradation", o.gradation, error))
    return false;
  if (args.has("angular-error")) {
    if (!args.number("angular-error", degrees, error)) return false;
    o.angular_error = degrees * kDegree;
  }
  if (args.has("feature-angle")) {
    if (!args.number("feature-angle", degrees, error)) return false;
    // Written as a negated range test so that NaN is refused along with 0, negative angles and
    // angles above 180.
    if (!(degrees > 0 && degrees <= 180)) {
      error = "--feature-angle: expected degrees in (0, 180]";
      return false;
    }
    o.feature_angle = degrees * kDegree;
  }
  return true;
}

// Length over size, summed over the curves: what the limit is held against.
double estimate_elements(NetworkInput const& input, std::vector<std::vector<double>> const& sizes,
                         double size) {
  double total = 0;
  std::size_t const dim = static_cast<std::size_t>(input.dim);
  for (std::size_t c = 0; c < input.curves.size(); ++c) {
    filum_tool::NetworkCurve const& curve = input.curves[c];
    std::size_t const n = curve.points.size() / dim;
    // A closed curve has one segment more than an open one with the same points, from the last
    // point back to the first; the modulo below supplies that wrap.
    std::size_t const segments = curve.closed ? n : n - 1;
    for (std::size_t k = 0; k < segments; ++k) {
      double const* a = &curve.points[k * dim];
      double const* b = &curve.points[((k + 1) % n) * dim];
      double d = 0;
      for (std::size_t i = 0; i < dim; ++i) d += (b[i] - a[i]) * (b[i] - a[i]);
      double h = size;
      // A segment is measured with the mean of its two end sizes, capped by the uniform size. For
      // a length of 3, end sizes 0.5 and 1.5 and a uniform size of 2, h is 1 and the segment
      // counts as 3 elements.
      if (!sizes[c].empty()) h = std::min(h, 0.5 * (sizes[c][k] + sizes[c][(k + 1) % n]));
      // DBL_MAX stands for no uniform size. A curve governed by tolerances alone therefore adds
      // nothing to the total, and the estimate does not foresee its elements. Lengths are those of
      // the straight segments, also for splines.
      if (h < DBL_MAX) total += std::sqrt(d) / h;
    }
  }
  return total;
}

// Curve ends are numbered in pairs, 2c for the first point of curve c and 2c + 1 for its last: end
// 5 is the last point of curve 2.
std::string end_text(NetworkInput const& input, unsigned end) {
  return input.curves[end / 2].origin + (end % 2 ? " (its last point)" : " (its first point)");
}

// Turns a nonzero mesh_network status into a message that names the input at fault where the
// problem record tells it. The statuses of the network as a whole are tested first, then those of
// a single curve's options, and a status that neither covers is reported by its number.
std::string explain(NetworkInput const& input, int status, lib::network_problem const& p) {
  if (status == lib::network_near_miss_status) {
    std::ostringstream gap;
    gap.precision(3);
    gap << p.distance;
    return end_text(input, p.end_a) + " and " + end_text(input, p.end_b) + " nearly meet, " +
           gap.str() + " apart: move them together or raise --tolerance";
  }
  if (status == -199) return "storage could not be had, or the node count cannot be represented";
  // The curve index is checked before use, because a status need not concern one curve; the origin
  // is then left empty.
  std::string const where = p.curve < input.curves.size() ? input.curves[p.curve].origin : "";
  if (status == -2)
    return where + ": fewer than 2 distinct points (3 for a ring), or a NaN or infinite coordinate";
  // A curve's option: the words of the curve commands, for the curve named.
  std::string const problem = filum_tool::curve_status_problem(status);
  if (!problem.empty())
    return where + ": " + filum_tool::curve_status_option(status) + " of this curve: " + problem;
  return "the network is rejected (status " + std::to_string(status) + ")";
}

// The network with each node once, in the numbering of first use.
filum_tool::NetworkMesh to_tool_mesh(NetworkInput const& input, tavix::dense2D<double> const& pos,
                                     lib::network_mesh const& m) {
  filum_tool::NetworkMesh out;
  out.dim = input.dim;
  out.groups = input.groups;
  std::size_t const dim = pos.rows();
  // Maps a column of pos to its output node number, with SIZE_MAX for a column not met yet. Given
  // curves with nodes 0, 5, 1 and 1, 6, 2, the numbers become 0, 1, 2 and 2, 3, 4: the shared node
  // 1 is written once and both curves refer to it. Columns that no curve uses are left out of the
  // output.
  std::vector<std::size_t> number(pos.cols(), SIZE_MAX);
  for (std::size_t j = 0; j < m.nodes.size(); ++j) {
    unsigned int const g = m.nodes[j];
    if (number[g] != SIZE_MAX) continue;
    number[g] = out.sizes.size();
    for (std::size_t i = 0; i < dim; ++i) out.points.push_back(pos(i, g));
    // The size comes from the first occurrence of the node, pushed in step with its coordinates so
    // that points and sizes share one numbering.
    out.sizes.push_back(m.sizes[j]);
  }
  // Vertices go through the same map, so this loop has to follow the one that fills it. Their
  // order is kept.
  for (unsigned int v : m.vertices) out.vertices.push_back(number[v]);
  // Curve c owns the nodes from offsets[c] up to, but not including, offsets[c + 1], so there is
  // one offset more than there are curves. Comparing c + 1 with the size also copes with an empty
  // table, where size() - 1 would wrap around.
  for (std::size_t c = 0; c + 1 < m.offsets.size(); ++c) {
    filum_tool::NetworkMesh::Curve curve;
    for (unsigned int j = m.offsets[c]; j < m.offsets[c + 1]; ++j)
      curve.nodes.push_back(number[m.nodes[j]]);
    // These are two entries per curve, start then end. They are copied without the node map,
    // unlike the node lists above.
    curve.first_vertex = m.curve_vertices[2 * c];
    curve.last_vertex = m.curve_vertices[2 * c + 1];
    curve.group = input.curves[c].group;
    curve.role = input.curves[c].role;
    curve.polygon = input.curves[c].polygon;
    out.curves.push_back(curve);
  }
  return out;
}

// Needs at least one crossing in the report, since it reads the first; run_domain calls it after
// testing for that.
std::string crossing_text(NetworkInput const& input, lib::network_report const& r) {
  lib::network_crossing const& x = r.crossings[0];
  std::ostringstream s;
  s << r.crossings.size() << " crossing" << (r.crossings.size() > 1 ? "s" : "")
    << " between curves, which a 2D mesher cannot fill; the first at (" << x.x << ", " << x.y
    << ") between " << input.curves[x.curve_a].origin << " and " << input.curves[x.curve_b].origin
    << " (--allow-crossings writes the mesh anyway)";
  return s.str();
}

}  // namespace

// Describes the command for the parser and the help text. The option names here must match the
// strings that run_domain and its readers look up.
Command domain_command() {
  std::vector<OptionSpec> own = {
      {"spline", 0, nullptr, "mesh every curve as the smooth spline through its points",
       Value::flag, nullptr},
      {"c2", 0, nullptr, "with --spline: the C2 interpolating spline", Value::flag, "spline"},
      {"open", 0, nullptr, "a point file whose last point is its first is an open curve",
       Value::flag, nullptr},
      {"max-size", 0, "H", "largest size", Value::positive, nullptr},
      {"gradation", 0, "G", "largest growth of the size along a curve, e.g. 0.2",
       Value::non_negative, nullptr},
      {"angular-error", 0, "DEG", "largest turning of a curve over one edge, in degrees",
       Value::non_negative, nullptr},
      {"feature-angle", 0, "DEG", "keep the points where a polyline turns by more", Value::real,
       nullptr},
      {"tolerance", 0, "D",
       "curve ends at most D apart are one vertex (default: 1e-9 times the domain's extent)",
       Value::non_negative, nullptr},
      {"threads", 0, "N", "mesh N curves at once (default 1)", Value::count, nullptr},
      {"allow-crossings", 0, nullptr, "write a 2D domain whose curves cross", Value::flag, nullptr},
  };
  // The shared output options are adapted by position: entry 0 gets a help text of its own and
  // entry 1 is dropped. A change in the order output_options returns would alter the wrong entries
  // here.
  std::vector<OptionSpec> outputs = output_options();
  outputs[0].help =
      "write the domain to FILE, format by extension: .msh (Gmsh MSH 4.1: a point entity per "
      "vertex, a curve entity per curve, a physical group per input file or GeoJSON feature), "
      ".geojson, .vtu, .vtk, .csv, .svg; repeatable";
  outputs.erase(outputs.begin() + 1);  // the network's MSH is 4.1 only
  return {"domain", "filum domain [options] FILES... -o OUT.msh",
          "mesh the curves of several files as one network (mesh_network)",
          "Meshes every curve of FILES as one network: curves whose ends meet share one\n"
          "vertex node, with the smallest size any of them asks for there. A point file\n"
          "(read as by 'filum line') is one curve, a ring when its last point repeats its\n"
          "first; a GeoJSON file (.geojson, .json) gives the rings of its Polygons and\n"
          "MultiPolygons and the lines of its LineStrings and MultiLineStrings, grouped by\n"
          "feature. Each file or feature is a named physical group of the MSH output, so\n"
          "that Gmsh can build a plane surface from the outer ring and its holes.\n",
          join_options({input_options(), count_options(), own, limit_options(), outputs})};
}

// Runs the checks that need no file first, so a mistyped option or output name ends the command
// before any reading or meshing.
int run_domain(Command const& command, Arguments const& args) {
  char const* name = command.name;
  std::string error;
  CountOptions counts;
  if (!read_count_options(args, counts, error)) return usage_error(name, error);
  if (args.positional().empty()) return usage_error(name, "no input file");
  std::vector<std::string> const files = args.all("output");
  if (files.empty()) return usage_error(name, "no output: give -o OUT.msh");
  for (std::string const& f : files)
    if (f == "-" || !filum_tool::is_network_output(f))
      return usage_error(name,
                         "-o " + f + ": expected a .msh, .geojson, .vtu, .vtk, .csv or .svg file");
  lib::curve_options options;
  if (!read_domain_options(args, counts, options, error)) return usage_error(name, error);
  unsigned int threads = 1;
  if (!args.count("threads", threads, error)) return usage_error(name, error);

  Progress progress(name, args.has("quiet"));
  progress.stage("reading " + std::to_string(args.positional().size()) + " files");
  NetworkInput input;
  std::vector<std::vector<double>> sizes;
  if (!read_inputs(args, input, sizes, error)) return fail(name, error);
  // Every curve needs something that determines its element size: its own sizes, a uniform size or
  // one of the three tolerances. --max-size and --gradation do not count, as they only limit
  // sizes.
  for (std::size_t c = 0; c < sizes.size(); ++c)
    if (sizes[c].empty() && !(options.size < DBL_MAX) && !(options.chordal_error > 0) &&
        !(options.relative_sag > 0) && !(options.angular_error > 0))
      return fail(name, input.curves[c].origin +
                            ": no size: give --size, a size column or a "
                            "tolerance (--chordal-error, --angular-error)");

  // The limit is tested before the coordinate table is allocated and the mesher runs, so an
  // excessive request stops early. within_limit supplies the exit code through its last argument.
  double const estimate = estimate_elements(input, sizes, options.size);
  int exit = exit_ok;
  if (!within_limit(name, args, estimate, "", "the size-measured length of the domain", exit))
    return exit;

  // One coordinates table, the curves' points one after the other.
  std::size_t const count = input.curves.size(), dim = static_cast<std::size_t>(input.dim);
  // Each curve gets its own columns, even where two files repeat the same end point; joining such
  // ends is left to mesh_network and its tolerance.
  std::size_t total = 0;
  for (auto const& c : input.curves) total += c.points.size() / dim;
  tavix::dense2D<double> pos(dim, total);
  std::vector<lib::curve> curves(count);
  std::vector<lib::curve_options> per_curve(count);
  std::size_t next = 0;
  lib::curve_kind const kind = !args.has("spline") ? lib::curve_kind::polyline
                               : args.has("c2")    ? lib::curve_kind::spline_c2
                                                   : lib::curve_kind::spline_c1;
  for (std::size_t c = 0; c < count; ++c) {
    filum_tool::NetworkCurve const& from = input.curves[c];
    std::size_t const n = from.points.size() / dim;
    curves[c].kind = kind;
    curves[c].closed = from.closed;
    curves[c].indices = tavix::dense1D<unsigned int, 8>(n);
    // next runs on across curves while k restarts: a curve of 3 points takes columns 0 to 2 and a
    // following one of 4 takes 3 to 6.
    for (std::size_t k = 0; k < n; ++k, ++next) {
      curves[c].indices[k] = static_cast<unsigned int>(next);
      for (std::size_t i = 0; i < dim; ++i) pos(i, next) = from.points[k * dim + i];
    }
    per_curve[c] = options;
    if (!sizes[c].empty()) per_curve[c].sizes = tavix::dense1D<double, 8>(n);
    for (std::size_t k = 0; k < sizes[c].size() && k < n; ++k) per_curve[c].sizes[k] = sizes[c][k];
  }

  lib::network_options network;
  network.threads = threads;
  if (!args.number("tolerance", network.tolerance, error)) return usage_error(name, error);
  progress.stage("meshing " + std::to_string(count) + " curves: about " +
                 filum_tool::brief(estimate, 3) + " elements");
  lib::network_mesh mesh;
  lib::network_problem problem;
  // pos is handed over together with the curves that index it, and to_tool_mesh later looks up the
  // mesh nodes as columns of the same table, so it must be read after this call.
  int const status = lib::mesh_network(pos, curves.data(), count, per_curve.data(), count, network,
                                       mesh, &problem);
  if (status != 0) return fail(name, explain(input, status, problem));
  // Crossings are refused before the first file is opened for writing, so a rejected domain leaves
  // no output from this run.
  if (!mesh.report.crossings.empty() && !args.has("allow-crossings"))
    return fail(name, crossing_text(input, mesh.report));

  filum_tool::NetworkMesh const out = to_tool_mesh(input, pos, mesh);
  std::string const title =
      "filum domain " + args.positional()[0] + (args.positional().size() > 1 ? " ..." : "");
  // Files are written in the order given, and a failure ends the command; the files before it have
  // been written by then.
  for (std::string const& f : files) {
    progress.stage("writing " + f);
    if (!filum_tool::write_network_file(f, out, title, error)) return fail(name, error);
  }
  progress.finish();
  if (!args.has("quiet")) {
    lib::network_report const& r = mesh.report;
    std::cout << name << ": " << count << " curves, " << r.vertices << " vertices, " << r.elements
              << " elements, " << out.node_count() << " nodes; max deviation "
              << filum_tool::brief(r.max_deviation, 3) << ", size ratio "
              << filum_tool::brief(r.min_size_ratio, 3) << ".."
              << filum_tool::brief(r.max_size_ratio, 3) << ", neighbour ratio "
              << filum_tool::brief(r.neighbour_ratio, 3);
    // The count is printed only when crossings were measured, so that an unmeasured network is not
    // reported as having 0.
    if (r.crossings_measured) std::cout << ", " << r.crossings.size() << " crossings";
    std::cout << " -> ";
    for (std::size_t k = 0; k < files.size(); ++k) std::cout << (k ? ", " : "") << files[k];
    std::cout << '\n';
  }
  return exit_ok;
}

}  // namespace filum_cli
