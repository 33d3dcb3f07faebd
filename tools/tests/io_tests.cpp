// Point-file reading and mesh writing of the command-line tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/hard_curves.h"
#include "decimate.h"
#include "file_checks.h"
#include "nurbs_reader.h"
#include "point_file.h"
#include "status_text.h"
#include "writers.h"

using namespace filum_tool;

namespace {

// Feeds small in-memory inputs to the point and NURBS readers and literal meshes or status codes
// to the writers and message functions, then compares what comes back with expected values. Reader
// input passes through a string stream, so most inputs need no file on disk. Writer output is
// collected as text and either examined by the shared checkers, searched for literal fragments,
// or, for CSV, handed back to the reader. The curve tests build their own dense polylines and
// measure the result apart from the code under test. Tests share helper functions but no mutable
// state, so their order does not matter.
bool read_text(std::string const& text, PointTable& table, std::string& error,
               std::string const& columns = "") {
  std::vector<Column> cols;
  // An empty columns string leaves cols empty, and read_points then takes the layout from the
  // header or the column count. Names that do not parse end the call before a line of the text is
  // read.
  if (!columns.empty() && !parse_column_names(columns, cols, error)) return false;
  std::istringstream in(text);
  return read_points(in, "pts.csv", cols, table, error);
}

TEST(PointFile, ReadsLayoutsByColumnCountHeaderOrOption) {
  struct Case {
    char const* text;
    char const* columns;
    int dim;
    std::size_t count;
    int field_width;
    // Both lists are flat, point after point: coords holds dim values per point and field holds
    // field_width. Two 2D points with a size thus give four coords and two field values.
    std::vector<double> coords, field;
  };
  // Without names the column count decides: two values are a 2D point, three a 3D point, four a 3D
  // point with a size. So "1 2 0.25" needs the names x,y,h to become a 2D point with size 0.25.
  // Metric values come out as m11, m12, m22 whatever their order in the file: the row
  // 9;3;1;2;0.5;4 under t;m22;y;x;m12;m11 gives the point (2, 1) and the field 4, 0.5, 3, with t
  // dropped.
  Case const cases[] = {
      {"0 0\n1 2\n", "", 2, 2, 0, {0, 0, 1, 2}, {}},
      {"# comment\n\n0,0,1\n 1 , 2 , 3 \n", "", 3, 2, 0, {0, 0, 1, 1, 2, 3}, {}},
      {"0\t0\t0\t0.5\n", "", 3, 1, 1, {0, 0, 0}, {0.5}},
      {"x,y,size\n0,0,0.5\n3,4,1e-1\n", "", 2, 2, 1, {0, 0, 3, 4}, {0.5, 0.1}},
      // Columns in any order, a skipped column, a metric.
      {"t;m22;y;x;m12;m11\n9;3;1;2;0.5;4\n", "", 2, 1, 3, {2, 1}, {4, 0.5, 3}},
      {"1 2 0.25\n", "x,y,h", 2, 1, 1, {1, 2}, {0.25}},
      // A byte-order mark before the header; geographic and unit-suffixed names.
      {"\xEF\xBB\xBFlon,lat\n10.5,59.9\n", "", 2, 1, 0, {10.5, 59.9}, {}},
      {"Latitude Longitude\n59.9 10.5\n", "", 2, 1, 0, {10.5, 59.9}, {}},
      {"x_km,y_km,size_km\n1,2,0.5\n", "", 2, 1, 1, {1, 2}, {0.5}},
      {"\xEF\xBB\xBF" "0 0\n1 2\n", "", 2, 2, 0, {0, 0, 1, 2}, {}},
      // Given columns replace the file's header.
      {"a b c\n1 2 0.25\n", "x,y,size", 2, 1, 1, {1, 2}, {0.25}},
      {"1 2 3 1 0 1 0 0 1\n",
       "x y z m11 m12 m22 m13 m23 m33",
       3,
       1,
       6,
       {1, 2, 3},
       {1, 0, 1, 0, 0, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    PointTable t;
    std::string error;
    ASSERT_TRUE(read_text(c.text, t, error, c.columns)) << error;
    EXPECT_EQ(t.dim, c.dim);
    EXPECT_EQ(t.count(), c.count);
    EXPECT_EQ(t.field_width, c.field_width);
    // The comparison is exact, so the reader has to round decimal text as the compiler does: 1e-1
    // must become the same double as the literal 0.1.
    EXPECT_EQ(t.coords, c.coords);
    EXPECT_EQ(t.field, c.field);
  }
}

TEST(PointFile, SourceLinesCountSkippedLines) {
  PointTable t;
  std::string error;
  ASSERT_TRUE(read_text("x,y\n# a\n\n0,0\n1,1\n", t, error)) << error;
  EXPECT_EQ(t.source_lines, (std::vector<std::size_t>{4, 5}));
}

TEST(PointFile, RejectsBrokenFilesNamingFileLineAndProblem) {
  struct Case {
    char const* text;
    char const* message;
  };
  // The first data row fixes the width, so the second row of the first case is the one reported.
  // The text nan parses and is then refused as not finite, while 1e999 lies beyond the range of a
  // double and is reported as not a number. A file without points is an error even when its header
  // is valid, and that message carries no line number.
  Case const cases[] = {
      {"0 0\n1 2 3\n", "pts.csv:2: expected 2 values, found 3"},
      {"0 0\n1 abc\n", "pts.csv:2: 'abc' in column 2 is not a number"},
      {"0 0\n1 nan\n", "pts.csv:2: value in column 2 is not finite"},
      {"0 0\n1 1e999\n", "pts.csv:2: '1e999' in column 2 is not a number"},
      {"1 2 3 4 5\n", "pts.csv:1: found 5 values and no header"},
      {"x,y,w\n", "pts.csv:1: unknown column name 'w'"},
      {"x,y,x\n", "pts.csv:1: column 'x' is given twice"},
      {"x,z\n", "pts.csv:1: the columns must include x and y"},
      {"x,y,m11,m22\n", "pts.csv:1: a 2D metric needs exactly the columns m11, m12 and m22"},
      {"x,y,z,m11,m12,m22\n", "pts.csv:1: a 3D metric needs the columns"},
      {"x,y,size,m11,m12,m22\n", "pts.csv:1: give either a size column or metric columns"},
      {"# nothing\n\n", "pts.csv: no points found"},
      {"x,y\n", "pts.csv: no points found"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    PointTable t;
    std::string error;
    EXPECT_FALSE(read_text(c.text, t, error));
    // rfind with start 0 can match only at the beginning, so this is a prefix test: the message
    // may go on after the expected words.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

TEST(PointFile, MissingFileNamesThePath) {
  PointTable t;
  std::string error;
  EXPECT_FALSE(read_point_file("no/such/file.csv", {}, t, error));
  EXPECT_EQ(error.rfind("no/such/file.csv: cannot open", 0), 0u) << error;
}

// Builds an open chain of three nodes and two edges in either dimension. The six or nine flat
// coordinates divided by dim give three nodes both times, and sizes and params must hold one entry
// per node to match. Coordinates and sizes are exact in binary, so they print in short form and
// the literal text in the writer tests can match them.
LineMesh small_mesh(int dim) {
  LineMesh m;
  m.dim = dim;
  if (dim == 2)
    m.add_chain({0, 0, 0.5, 0, 1.5, 0.25});
  else
    m.add_chain({0, 0, 0, 0.5, 0, 1, 1.5, 0.25, 2});
  m.sizes = {0.5, 0.75, 1.0};
  m.params = {0, 0.4, 1};
  return m;
}

TEST(Writers, MshIsWellFormedWithNodesElementsAndSizes) {
  for (int dim : {2, 3}) {
    std::ostringstream out;
    write_msh(out, small_mesh(dim));
    filum_tool_test::MshSummary s;
    EXPECT_EQ(filum_tool_test::check_msh(out.str(), &s), "") << out.str();
    EXPECT_EQ(s.nodes, 3u);
    EXPECT_EQ(s.elements, 2u);
    EXPECT_NE(out.str().find("$NodeData\n1\n\"size\""), std::string::npos);
    // Elements are 1-based node tags along the chain.
    EXPECT_NE(out.str().find("\n1 1 2\n2 2 3\n$EndElements"), std::string::npos);
  }
  // An empty mesh still has every section.
  std::ostringstream empty;
  write_msh(empty, LineMesh());
  EXPECT_EQ(filum_tool_test::check_msh(empty.str()), "");
}

TEST(Writers, CsvReadsBackThroughThePointReader) {
  for (int dim : {2, 3}) {
    LineMesh const m = small_mesh(dim);
    std::ostringstream out;
    write_csv(out, m);
    PointTable t;
    std::string error;
    ASSERT_TRUE(read_text(out.str(), t, error)) << error;
    EXPECT_EQ(t.dim, dim);
    EXPECT_EQ(t.coords, m.points);
    EXPECT_EQ(t.field, m.sizes);
  }
  // A mesh with metrics writes them in place of the sizes, and they read
  // back as a metric field.
  LineMesh m = small_mesh(2);
  // Three metric values per node, in the order m11, m12, m22, so three nodes need nine entries:
  // node 0 has 4, 0, 4 and node 1 has 1, 0.5, 2.
  m.metric_width = 3;
  m.metrics = {4, 0, 4, 1, 0.5, 2, 9, 0, 1};
  std::ostringstream out;
  write_csv(out, m);
  // The first data row is the point 0,0, its metric 4,0,4 and its parameter 0. On reading back,
  // the t column is skipped, which is why the field width below is 3 and not 4.
  EXPECT_EQ(out.str().rfind("x,y,m11,m12,m22,t\n0,0,4,0,4,0\n", 0), 0u) << out.str();
  PointTable t;
  std::string error;
  ASSERT_TRUE(read_text(out.str(), t, error)) << error;
  EXPECT_EQ(t.field_width, 3);
  EXPECT_EQ(t.field, m.metrics);
}

TEST(Writers, VtkPolydataCountsMatch) {
  std::ostringstream out;
  write_vtk(out, small_mesh(2));
  std::string const s = out.str();
  EXPECT_EQ(s.rfind("# vtk DataFile Version 3.0\n", 0), 0u);
  // VTK points have three coordinates, so the writer must add a zero z to a 2D mesh.
  EXPECT_NE(s.find("DATASET POLYDATA\nPOINTS 3 double\n0 0 0\n0.5 0 0\n1.5 0.25 0\n"),
            std::string::npos);
  // The 6 counts the integers that follow: two rows, each with a node count and two indices.
  // Indices start at 0 here, whereas the MSH tags start at 1.
  EXPECT_NE(s.find("LINES 2 6\n2 0 1\n2 1 2\n"), std::string::npos);
  EXPECT_NE(s.find("POINT_DATA 3\nSCALARS size double 1\nLOOKUP_TABLE default\n0.5\n"),
            std::string::npos);
}

TEST(Writers, SvgIsWellFormedWithLegendAxesAndTriadIn3D) {
  for (int dim : {2, 3}) {
    PictureInfo info;
    // The angle brackets and the ampersand would break the XML if they were written as they stand.
    // The title expected below has them as entities, followed by the counts that the writer adds.
    info.title = "a <test> & more";
    info.input_dim = dim;
    info.input_curve = small_mesh(dim).points;
    std::ostringstream out;
    write_svg(out, small_mesh(dim), info);
    std::string const s = out.str();
    EXPECT_EQ(filum_tool_test::check_svg(s), "");
    EXPECT_EQ(filum_tool_test::check_svg_inside(s, 900, 640), "");
    EXPECT_NE(s.find("a &lt;test&gt; &amp; more (2 elements, 3 nodes)"), std::string::npos);
    EXPECT_NE(s.find("id=\"legend\""), std::string::npos);
    EXPECT_NE(s.find("id=\"axes\""), std::string::npos);
    EXPECT_NE(s.find("id=\"input\""), std::string::npos);
    // Comparing two truth values checks both directions: the triad must be there in 3D and absent
    // in 2D.
    EXPECT_EQ(s.find("id=\"triad\"") != std::string::npos, dim == 3);
    // The search covers the whole text, so a title or label used in this test must not contain
    // these three letters.
    EXPECT_EQ(s.find("nan"), std::string::npos);
  }
  // A degenerate mesh (one point) must not produce NaN coordinates.
  LineMesh point;
  // One point has a bounding box of zero width and height, so a scale found by dividing by the
  // extent would not be finite.
  point.points = {1, 1};
  std::ostringstream out;
  write_svg(out, point, PictureInfo());
  EXPECT_EQ(filum_tool_test::check_svg(out.str()), "");
  EXPECT_EQ(filum_tool_test::check_svg_inside(out.str(), 900, 640), "");
}

TEST(Writers, VtuAndMsh22CountTheSameNodesAndLines) {
  LineMesh const m = small_mesh(2);
  std::ostringstream vtu, msh;
  write_vtu(vtu, m);
  write_msh(msh, m, MshVersion::v22);
  EXPECT_NE(vtu.str().find("<Piece NumberOfPoints=\"3\" NumberOfCells=\"2\">"),
            std::string::npos);
  EXPECT_NE(vtu.str().find("Name=\"connectivity\" format=\"ascii\">\n0 1\n1 2\n"),
            std::string::npos);
  // An MSH 2.2 row is element number, type, number of tags, the tags, then the nodes. In "2 1 2 1
  // 1 2 3" element 2 has type 1, a two-node line, two tags that are both 1, and runs from node 2
  // to node 3.
  EXPECT_NE(msh.str().find("$Elements\n2\n1 1 2 1 1 1 2\n2 1 2 1 1 2 3\n$EndElements"),
            std::string::npos);
  EXPECT_EQ(filum_tool_test::msh_nodes(msh.str()).size(), 3u);
}

TEST(LineMesh, ClosesAChainWhoseLastNodeLiesOnItsFirst) {
  struct Case {
    char const* name;
    std::vector<double> points;
    bool closes;
  };
  double const pi = 3.14159265358979323846;
  std::vector<double> circle;  // a full turn: the last point is the first up to rounding
  for (int k = 0; k <= 12; ++k) {
    circle.push_back(1e3 * std::cos(2 * pi * k / 12));
    circle.push_back(1e3 * std::sin(2 * pi * k / 12));
  }
  // The full turn ends about 2e-13 from its start, since the sine of a rounded 2 pi is not zero,
  // and must still close at radius 1000. A gap of 1e-9 on a unit square must stay open. Two nodes
  // on one point must not close, as that would leave one node with an edge to itself, while out
  // and back leaves two nodes joined by two edges.
  Case const cases[] = {
      {"full turn", circle, true},
      {"exactly back", {0, 0, 1, 0, 1, 1, 0, 0}, true},
      {"open", {0, 0, 1, 0, 1, 1, 0, 1e-9}, false},
      {"two nodes on one point", {0, 0, 0, 0}, false},
      {"out and back", {0, 0, 1, 0, 0, 0}, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    LineMesh m;
    m.add_chain(c.points);
    std::size_t const n = m.node_count();
    // Filled to one entry per node, so that the test can see them shrink together with the points.
    m.sizes.assign(n, 0.5);
    m.params.assign(n, 0.0);
    EXPECT_EQ(m.close_seam(), c.closes);
    std::size_t const kept = c.closes ? n - 1 : n;
    EXPECT_EQ(m.node_count(), kept);
    EXPECT_EQ(m.sizes.size(), kept);
    EXPECT_EQ(m.params.size(), kept);
    EXPECT_EQ(m.edges.size(), n - 1);
    // Closing drops the last node and turns its edge to node 0, so the edge count stays. Four
    // nodes that come exactly back become three nodes with three edges, the last ending at 0.
    EXPECT_EQ(m.edges.back()[1], c.closes ? 0u : n - 1);
    // An edge that still named the dropped node would index past the end of the points.
    for (auto const& e : m.edges) EXPECT_LT(std::max(e[0], e[1]), kept);
  }
}

// The hard curves drawn 800 pixels wide, with 200 times their points (a
// dense input), as a picture would see them.
std::vector<ScreenPoint> dense_on_screen(filum_test::HardCurve const& c) {
  // The second argument is a spacing: a curve of length 10 with 50 points gets steps of 10 / 10000
  // = 0.001.
  filum_test::Polyline const line = filum_test::densify(c.points, c.length() / (200.0 * c.size()));
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (auto const& p : line)
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  // One scale serves both axes and keeps the shape: a box of 4 by 2 gets the scale 200 and becomes
  // 800 by 400. The curve must have some extent, or this divides by zero.
  double const scale = 800 / std::max(hi[0] - lo[0], hi[1] - lo[1]);
  std::vector<ScreenPoint> r;
  for (auto const& p : line) r.push_back({(p[0] - lo[0]) * scale, (p[1] - lo[1]) * scale});
  return r;
}

TEST(Decimate, EveryPointStaysWithinTheToleranceOfTheDrawnLine) {
  for (unsigned seed : {1u, 2u}) {
    for (filum_test::HardCurve const& c : filum_test::hard_curves(seed)) {
      // A ScreenPoint is filled from the first two coordinates, so a 3D curve would be flattened.
      if (c.dim != 2) continue;
      SCOPED_TRACE(c.name);
      std::vector<ScreenPoint> const line = dense_on_screen(c);
      // The result holds indices into line, not points. The tolerance 0.5 is in the units of line,
      // which are pixels after the scaling.
      std::vector<std::size_t> const kept = decimate(line, 0.5);
      ASSERT_GE(kept.size(), 2u);
      EXPECT_EQ(kept.front(), 0u);
      EXPECT_EQ(kept.back(), line.size() - 1);
      EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
      // Measured independently: each point against every drawn segment.
      filum_test::Polyline drawn;
      for (std::size_t k : kept) drawn.push_back({line[k].x, line[k].y, 0});
      double worst = 0;
      // The step of 7 samples the dense points, because the work grows with the sampled points
      // times the drawn segments.
      for (std::size_t i = 0; i < line.size(); i += 7)
        worst = std::max(worst, filum_test::point_polyline_distance({line[i].x, line[i].y, 0},
                                                                    drawn));
      EXPECT_LE(worst, 0.5 + 1e-9);
      // A dense curve keeps a small share of its points.
      EXPECT_LT(kept.size(), line.size() / 4) << kept.size() << " of " << line.size();
    }
  }
}

// The position attributes of the elements of one group of an SVG text.
std::string group_of(std::string const& svg, std::string const& id) {
  // The pattern ends at the quote after the id, so further attributes may follow in the tag. The
  // text returned stops at the first closing tag, so a group with nested groups would be cut at
  // the end of the first inner one.
  std::size_t const a = svg.find("<g id=\"" + id + "\"");
  if (a == std::string::npos) return "";
  return svg.substr(a, svg.find("</g>", a) - a);
}

std::size_t count_of(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  // The search moves on by one character and not by the length of the match, so overlapping
  // matches count: "aa" is found twice in "aaa".
  for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
  return n;
}

TEST(Writers, SvgOfAFlatOrCrowdedCurveStaysReadable) {
  for (unsigned seed : {1u, 2u, 3u}) {
    filum_test::HardCurve const foil = filum_test::airfoil(seed);
    SCOPED_TRACE(foil.name);
    LineMesh m;
    std::vector<double> pts;
    for (auto const& p : foil.points) pts.insert(pts.end(), {p[0], p[1]});
    m.add_chain(pts);
    std::ostringstream out;
    write_svg(out, m, PictureInfo());
    std::string const axes = group_of(out.str(), "axes");
    // Tick labels: right-aligned on the y axis, centred under the x axis
    // (and the x axis title).
    EXPECT_GE(count_of(axes, "text-anchor=\"end\""), 3u) << axes;
    EXPECT_GE(count_of(axes, "text-anchor=\"middle\">"), 4u) << axes;
  }
  // A thousand nodes on a circle are too close for markers: none hide the
  // edges, and the legend says so.
  LineMesh crowded;
  std::vector<double> pts;
  // The step is 2 pi / 1000, so the last of the 1001 nodes returns to the first. Even on a circle
  // with a radius of 320 pixels, neighbours would be about 2 pixels apart.
  for (int k = 0; k <= 1000; ++k)
    pts.insert(pts.end(), {std::cos(k * 0.00628318530718), std::sin(k * 0.00628318530718)});
  crowded.add_chain(pts);
  std::ostringstream out;
  write_svg(out, crowded, PictureInfo());
  EXPECT_EQ(count_of(group_of(out.str(), "nodes"), "<circle"), 0u);
  EXPECT_NE(group_of(out.str(), "legend").find("nodes too close to mark"), std::string::npos);
  // A few nodes are marked, and the legend's swatch has their fill.
  std::ostringstream sparse;
  write_svg(sparse, small_mesh(2), PictureInfo());
  EXPECT_EQ(count_of(group_of(sparse.str(), "nodes"), "<circle"), 3u);
  LineMesh bare = small_mesh(2);
  // Without sizes there is no value to colour the nodes by, and the plain fill #222 is expected in
  // their place.
  bare.sizes.clear();
  std::ostringstream plain;
  write_svg(plain, bare, PictureInfo());
  std::string const legend = group_of(plain.str(), "legend");
  EXPECT_NE(group_of(plain.str(), "nodes").find("fill=\"#222\""), std::string::npos);
  // A swatch with another fill would raise the first count above the second, so equal counts tie
  // the legend to the fill of the nodes.
  EXPECT_EQ(count_of(legend, "class=\"swatch\""), count_of(legend, "fill=\"#222\" stroke"));
}

// Case does not matter in the extension, and a dot in a directory name does not count as one:
// "dir.v/b" is unknown. The name "-" has no extension and means CSV.
TEST(Writers, FileFormatFollowsTheExtension) {
  EXPECT_EQ(format_of("a/b.MSH"), Format::msh);
  EXPECT_EQ(format_of("b.vtk"), Format::vtk);
  EXPECT_EQ(format_of("b.csv"), Format::csv);
  EXPECT_EQ(format_of("b.svg"), Format::svg);
  EXPECT_EQ(format_of("b.vtu"), Format::vtu);
  EXPECT_EQ(format_of("-"), Format::csv);
  EXPECT_EQ(format_of("dir.v/b"), Format::unknown);
  std::string error;
  EXPECT_FALSE(write_mesh_file("out.txt", LineMesh(), PictureInfo(), error));
  EXPECT_EQ(error.rfind("out.txt: unknown output format", 0), 0u) << error;
  EXPECT_FALSE(write_mesh_file("no/such/dir/out.msh", LineMesh(), PictureInfo(), error));
  EXPECT_EQ(error.rfind("no/such/dir/out.msh: cannot write", 0), 0u) << error;
}

TEST(StatusText, NamesTheArgumentAndTheProblem) {
  // A status of -k points at argument k of the call, so the same number can mean different things.
  // Sizes are argument 3 of one mesh_line variant and argument 4 of the one with params.
  EXPECT_EQ(describe_status(Call::mesh_line_sizes, -3),
            "mesh_line rejected argument 3 (sizes): fewer sizes than nodes, or a size that "
            "is not positive and finite");
  EXPECT_EQ(rejected_argument(Call::mesh_line_sizes_params, -4), "sizes");
  EXPECT_EQ(rejected_argument(Call::mesh_spline_sizes, -8), "min_size");
  EXPECT_EQ(rejected_argument(Call::extrude_rotate_sizes_2d, -6), "h1");
  // Reasons that the library reports under the same code must all be named.
  EXPECT_NE(describe_status(Call::mesh_line_sizes, -2).find("overflows to infinity"),
            std::string::npos);
  EXPECT_NE(describe_status(Call::mesh_line_sizes_params, -3).find("not finite"),
            std::string::npos);
  EXPECT_NE(describe_status(Call::extrude_rotate_sizes_3d, -3).find("not a number"),
            std::string::npos);
  EXPECT_EQ(describe_status(Call::mesh_straight_sizes, -199)
                .rfind("mesh_straight could not get storage", 0),
            0u);
  // A number that fits no argument of this call gets a general text instead of a wrong name, and
  // status 0 gives an empty text.
  EXPECT_EQ(describe_status(Call::mesh_line_metrics, -7),
            "mesh_line returned the unexpected status -7");
  EXPECT_EQ(describe_status(Call::mesh_line_metrics, 0), "");
}

TEST(StatusText, NamesTheCurveOptionAsTheCommandLineSpellsIt) {
  // These codes map to option names and not to argument positions. A code without an option gives
  // an empty name, and the description then falls back to the text for an unexpected status.
  EXPECT_EQ(describe_curve_status(-308).rfind("mesh_curve rejected --chordal-error: ", 0), 0u);
  EXPECT_EQ(curve_status_option(-311), "--feature-angle");
  EXPECT_EQ(curve_status_option(-21), "--first-size");
  EXPECT_EQ(curve_status_option(-312), "") << "kept points have no option";
  EXPECT_EQ(describe_curve_status(-312), "mesh_curve returned the unexpected status -312");
  EXPECT_EQ(describe_curve_status(-199).rfind("mesh_curve could not get storage", 0), 0u);
  EXPECT_EQ(describe_curve_status(0), "");
}

}  // namespace

// A NURBS file's reader names the line and column of text that is not JSON
// and the member of JSON that is not a NURBS object, and leaves the input as
// it was: a degree beyond an int does not wrap into a small one, a first
// point of many coordinates is refused before any storage for them.
TEST(NurbsReader, RejectsNamingThePlaceAndKeepsTheInput) {
  struct Case {
    char const* text;
    char const* message;
  };
  // Broken syntax is reported by line and column: 2:14 is the second 0 in "[0 0]", where a comma
  // or bracket was due. The degree 4294967298 is 2^32 + 2 and would turn into 2 if cut to 32 bits.
  // The degree 2.0 is refused too, although its value is whole. The first control point fixes the
  // number of coordinates, so [1, 1, 1] after [0, 0] is told to have 2.
  Case const cases[] = {
      {"{\"degree\": 2,\n \"knots\": [0 0]}", "c.json:2:14: "},
      {"{\"degree\": 1, // note\n}", "c.json:1:15: "},
      {"[1, 2]", "c.json: expected an object"},
      {"{\"degree\": 1, \"knots\": []}", "c.json: missing member \"control_points\""},
      {"{\"degree\": 4294967298, \"knots\": [], \"control_points\": [[0, 0]]}",
       "c.json: degree: expected an integer"},
      {"{\"degree\": 2.0, \"knots\": [], \"control_points\": [[0, 0]]}",
       "c.json: degree: expected an integer"},
      {"{\"degree\": 1, \"knots\": [0, true], \"control_points\": [[0, 0]]}",
       "c.json: knots[1]: expected a number"},
      {"{\"degree\": 1, \"knots\": [], \"control_points\": [[0, 0, 0, 0, 0, 0], []]}",
       "c.json: control_points[0]: expected 2 or 3 coordinates"},
      {"{\"degree\": 1, \"knots\": [], \"control_points\": [[0, 0], [1, 1, 1]]}",
       "c.json: control_points[1]: expected 2 coordinates"},
      {"{\"degree\": 1, \"knots\": [], \"control_points\": [[0, 0], [1, \"y\"]]}",
       "c.json: control_points[1][1]: expected a number"},
      {"{\"degree\": 1, \"knots\": [], \"control_points\": [[0, 0]], \"weights\": 1}",
       "c.json: weights: expected an array of numbers"},
      {"{\"degree\": 1, \"knots\": [], \"control_points\": [[0, 0]], \"breaks\": [\"a\"]}",
       "c.json: breaks[0]: expected a number"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    filum_tool::NurbsInput in;
    in.degree = 5;
    in.knots = tavix::dense1D<double, 8>(3, 0.5);
    // Keeping the address shows more than equal contents would: a reader that cleared the array
    // and filled it again in new storage would be noticed.
    double const* const knots = in.knots.data();
    std::string error;
    EXPECT_FALSE(filum_tool::read_nurbs(c.text, "c.json", in, error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(in.degree, 5);
    EXPECT_EQ(in.knots.data(), knots);
    EXPECT_EQ(in.knots.size(), 3u);
    EXPECT_TRUE(in.control_points.empty());
  }
  // The accepted file shows what is tolerated: null weights count as absent, though a number there
  // is an error, and the unknown member "name" is ignored. Six knots fit three points of degree 2,
  // as 3 + 2 + 1 = 6.
  filum_tool::NurbsInput in;
  std::string error;
  ASSERT_TRUE(filum_tool::read_nurbs(
      R"({"degree": 2, "knots": [0, 0, 0, 1, 1, 1], "control_points": [[0, 0, 1], [1, 1, 1],
          [2, 0, 1]], "weights": null, "breaks": [0.5], "name": "arc"})",
      "c.json", in, error))
      << error;
  EXPECT_EQ(in.degree, 2);
  EXPECT_EQ(in.knots.size(), 6u);
  EXPECT_EQ(in.control_points.rows(), 3u);
  EXPECT_EQ(in.control_points.cols(), 3u);
  // Rows are coordinates and columns are points: (0, 2) is the x of the third point, 2. Read the
  // other way round, it would be the last coordinate of the first point, 1.
  EXPECT_EQ(in.control_points(0, 2), 2);
  EXPECT_TRUE(in.weights.empty());
  ASSERT_EQ(in.breaks.size(), 1u);
  EXPECT_EQ(in.breaks[0], 0.5);
}
