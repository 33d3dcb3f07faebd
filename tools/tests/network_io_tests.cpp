// Networks on the command line's side: the GeoJSON reader, and the MSH 4.1
// and GeoJSON writers of a meshed network read back (by a reader of this
// test, by our GeoJSON reader, and by Gmsh, which fills a domain from them).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "geojson_reader.h"
#include "network_writers.h"

using namespace filum_tool;

namespace {

// Turns GeoJSON text into curves and a meshed network into files, and checks each against values
// worked out in the test. The writer tests share one network, made by domain_with_two_holes, whose
// curves meet by using the same node index and not by equal coordinates. Its MSH form goes through
// parse_msh, which collects entities, nodes and elements by tag for comparison, and its GeoJSON
// form goes back through the reader. Indices in a NetworkMesh start at 0 and MSH tags at 1, hence
// the many "+ 1" in the comparisons. The last test hands a file to a separate Python process.
bool read_text(std::string const& text, NetworkInput& input, std::string& error) {
  std::istringstream in(text);
  return read_geojson(in, "map.geojson", input, error);
}

TEST(GeoJson, ReadsPolygonsWithHolesAndLinesByFeature) {
  std::string const text = R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"name": "lake"}, "geometry": {"type": "Polygon",
      "coordinates": [[[0,0],[4,0],[4,4],[0,4],[0,0]], [[1,1],[1,2],[2,2],[1,1]]]}},
    {"type": "Feature", "properties": null, "geometry": null},
    {"type": "Feature", "id": "isles", "geometry": {"type": "MultiPolygon",
      "coordinates": [[[[5,0],[6,0],[6,1],[5,0]]], [[[7,0],[8,0],[8,1],[7,0]]]]}},
    {"type": "Feature", "geometry": {"type": "MultiLineString",
      "coordinates": [[[0,5],[1,5],[2,6]], [[3,5],[4,5],[4,6],[3,5]]]}},
    {"type": "Feature", "properties": {"NAME": "road"}, "geometry": {"type": "LineString",
      "coordinates": [[0,9],[9,9]]}}
  ]})";
  NetworkInput in;
  std::string error;
  ASSERT_TRUE(read_text(text, in, error)) << error;
  EXPECT_EQ(in.dim, 2);
  // A feature with a geometry gives one group, named by its "name" or "NAME" property or by its
  // id. Without these the name is the position in the features array: "feature 3" counts from 0
  // and includes the feature with the null geometry, which itself makes no group.
  EXPECT_EQ(in.groups, (std::vector<std::string>{"lake", "isles", "feature 3", "road"}));
  struct Expected {
    std::size_t points;
    bool closed;
    CurveRole role;
    std::size_t group, polygon;
  };
  // The closing position of a ring is not stored, so the lake's five positions give 4 points. A
  // hole shares the polygon number of its outer ring, and lines take numbers from the same
  // sequence, so the last one gets 5. A line that returns to its start is closed but keeps the
  // role line.
  Expected const expected[] = {
      {4, true, CurveRole::outer, 0, 0}, {3, true, CurveRole::hole, 0, 0},
      {3, true, CurveRole::outer, 1, 1}, {3, true, CurveRole::outer, 1, 2},
      {3, false, CurveRole::line, 2, 3}, {3, true, CurveRole::line, 2, 4},
      {2, false, CurveRole::line, 3, 5},
  };
  // This has to stop the test on failure, because the loop indexes expected by the curve's
  // position.
  ASSERT_EQ(in.curves.size(), std::size(expected));
  for (std::size_t k = 0; k < in.curves.size(); ++k) {
    SCOPED_TRACE(in.curves[k].origin);
    EXPECT_EQ(in.curves[k].points.size(), 2 * expected[k].points);
    EXPECT_EQ(in.curves[k].closed, expected[k].closed);
    EXPECT_EQ(in.curves[k].role, expected[k].role);
    EXPECT_EQ(in.curves[k].group, expected[k].group);
    EXPECT_EQ(in.curves[k].polygon, expected[k].polygon);
  }
  // The origin is the file name and a JSON pointer, so a later message can lead back to the ring:
  // feature 0, ring 1, the hole.
  EXPECT_EQ(in.curves[1].origin, "map.geojson /features/0/geometry/coordinates/1");
  // A bare 3D geometry is one group named after the file.
  NetworkInput bare;
  ASSERT_TRUE(read_text(R"({"type":"LineString","coordinates":[[0,0,1],[1,0,2]]})", bare, error))
      << error;
  EXPECT_EQ(bare.dim, 3);
  EXPECT_EQ(bare.groups, std::vector<std::string>{"map"});
  EXPECT_EQ(bare.curves[0].points, (std::vector<double>{0, 0, 1, 1, 0, 2}));
}

TEST(GeoJson, RejectsBrokenFilesWithThePositionAndKeepsTheInput) {
  struct Case {
    char const* text;
    char const* message;
  };
  // Text that is not JSON is reported by line and column, such as 2:21 for the second of two
  // commas, and 1:48 for the last character of 1e999. Valid JSON with the wrong content is
  // reported by a JSON pointer, with "/" for the root. The closing position counts towards the
  // four that a ring needs, so a closed ring of three is refused. A MultiPolygon without polygons
  // is an error too, not an empty network.
  Case const cases[] = {
      {"{\"type\": \"Feature\",\n  \"geometry\": [1, 2,, 3]}",
       "map.geojson:2:21: syntax error while parsing value - unexpected ','; expected '[', '{', "
       "or a literal"},
      {"", "map.geojson:1:1: syntax error while parsing value - unexpected end of input; "
           "expected '[', '{', or a literal"},
      {"{\"type\": \"LineString\", \"coordinates\": [[0, 1e999]]}",
       "map.geojson:1:48: number overflow parsing '1e999'"},
      {"[1, 2]", "map.geojson: /: expected a GeoJSON object"},
      {R"({"type": "Point", "coordinates": [0, 0]})",
       "map.geojson: /type: unsupported geometry type 'Point' (supported: Polygon, MultiPolygon, "
       "LineString, MultiLineString)"},
      {R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry": {"type":
        "GeometryCollection", "geometries": []}}]})",
       "map.geojson: /features/0/geometry/type: unsupported geometry type 'GeometryCollection' "
       "(supported: Polygon, MultiPolygon, LineString, MultiLineString)"},
      {R"({"type": "FeatureCollection", "features": [{"type": "Feature"}]})",
       "map.geojson: /features/0: missing \"geometry\""},
      {R"({"type": "FeatureCollection", "features": [7]})",
       "map.geojson: /features/0: expected a Feature"},
      {R"({"type": "Polygon", "coordinates": [[[0,0],[1,0],[1,1],[0,1]]]})",
       "map.geojson: /coordinates/0: ring not closed: its last position differs from its first"},
      {R"({"type": "Polygon", "coordinates": [[[0,0],[1,0],[0,0]]]})",
       "map.geojson: /coordinates/0: a ring needs at least 4 positions, found 3"},
      {R"({"type": "LineString", "coordinates": [[0,0]]})",
       "map.geojson: /coordinates: a line needs at least 2 positions, found 1"},
      {R"({"type": "LineString", "coordinates": [[0,0],[1,"a"]]})",
       "map.geojson: /coordinates/1/1: expected a number"},
      {R"({"type": "LineString", "coordinates": [[0,0],[1,0,2]]})",
       "map.geojson: /coordinates/1: a position with 3 coordinates among 2D ones"},
      {R"({"type": "MultiLineString", "coordinates": [[[0,0],[1,0]], [5]]})",
       "map.geojson: /coordinates/1/0: expected a position: an array of 2 or 3 numbers"},
      {R"({"type": "MultiPolygon", "coordinates": []})",
       "map.geojson: /: no Polygon, MultiPolygon, LineString or MultiLineString"},
      {R"({"type": 5})", "map.geojson: /type: expected a string"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // The input already holds a curve of another file: it stays as it was.
    NetworkInput in;
    std::string error;
    ASSERT_TRUE(read_text(R"({"type":"LineString","coordinates":[[0,0],[1,1]]})", in, error));
    // A copy taken before the failing read, so that a reader that adds curves or groups before it
    // finds the error is caught.
    NetworkInput const before = in;
    EXPECT_FALSE(read_text(c.text, in, error));
    // The whole message must match here, not just its beginning.
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(in.curves.size(), before.curves.size());
    EXPECT_EQ(in.groups, before.groups);
    EXPECT_EQ(in.polygons, before.polygons);
  }
}

// A square domain [0, 4]^2 whose boundary is two curves meeting at the
// corners (0, 0) and (4, 4), with two round holes of n points, each a
// closed curve whose seam is a vertex; sizes along the way.
NetworkMesh domain_with_two_holes(std::size_t per_side, std::size_t n) {
  NetworkMesh m;
  m.dim = 2;
  // The quotes in the second name put the writers' handling of special characters to the test.
  m.groups = {"outer", "holes \"round\""};
  // Appends a node with its size and returns its index. The size grows with x, from 0.1 at x = 0
  // to 0.14 at x = 4. Calling it twice for one place would make two separate nodes, so shared
  // points must reuse the index.
  auto add = [&](double x, double y) {
    m.points.push_back(x);
    m.points.push_back(y);
    m.sizes.push_back(0.1 + 0.01 * x);
    return m.node_count() - 1;
  };
  std::size_t const v0 = add(0, 0), v1 = add(4, 4);
  m.vertices = {v0, v1};
  // The first corner is repeated at the end so that side + 1 stays inside the table for side 3.
  double const corners[][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  // Half 0 runs along sides 0 and 1 from v0 to v1, and half 1 along sides 2 and 3 back to v0, so
  // together they go round the square counterclockwise.
  for (int half = 0; half < 2; ++half) {
    NetworkMesh::Curve c;
    c.nodes.push_back(half == 0 ? v0 : v1);
    for (int side = 2 * half; side < 2 * half + 2; ++side)
      for (std::size_t k = 1; k <= per_side; ++k) {
        double const t = static_cast<double>(k) / static_cast<double>(per_side);
        // The last step of a half lands on the other corner vertex, so its existing node is used
        // again; a new one would leave the two curves unconnected. With per_side = 6 a half lists
        // 13 nodes: two shared corners and 11 of its own.
        bool const last = side == 2 * half + 1 && k == per_side;
        c.nodes.push_back(last ? (half == 0 ? v1 : v0)
                               : add(corners[side][0] + t * (corners[side + 1][0] - corners[side][0]),
                                     corners[side][1] + t * (corners[side + 1][1] - corners[side][1])));
      }
    // These are positions in m.vertices and not node indices: half 0 goes from 0 to 1, half 1 from
    // 1 to 0.
    c.first_vertex = static_cast<std::size_t>(half);
    c.last_vertex = static_cast<std::size_t>(1 - half);
    c.role = CurveRole::outer;
    m.curves.push_back(c);
  }
  for (int h = 0; h < 2; ++h) {
    NetworkMesh::Curve c;
    // The centres are (1, 2) and (3, 2), so the holes span x from 0.5 to 1.5 and from 2.5 to 3.5
    // and touch neither each other nor the boundary.
    double const cx = 1 + 2 * h, cy = 2, r = 0.5;
    for (std::size_t k = 0; k < n; ++k) {
      double const a = 2 * 3.14159265358979323846 * static_cast<double>(k) / static_cast<double>(n);
      c.nodes.push_back(add(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    // The ring closes by repeating the index of its first node, so n nodes give n + 1 entries.
    // That repetition is also how the GeoJSON test below tells closed curves from open ones.
    c.nodes.push_back(c.nodes.front());
    m.vertices.push_back(c.nodes.front());
    // A closed curve starts and ends at the same vertex, the one just added: number 2 for the
    // first hole and 3 for the second.
    c.first_vertex = c.last_vertex = m.vertices.size() - 1;
    c.group = 1;
    c.role = CurveRole::hole;
    c.polygon = 0;
    m.curves.push_back(c);
  }
  return m;
}

// Sums the cross products of successive nodes and halves them; the result is positive for a
// counterclockwise ring. For an open curve it is just a share of the area, and the shares of
// curves that form a loop add up: each half of the square gives 8, together 16. The nodes must be
// 2D, since the points are read two values at a time.
double shoelace(NetworkMesh const& m, NetworkMesh::Curve const& c) {
  double a = 0;
  for (std::size_t k = 0; k + 1 < c.nodes.size(); ++k) {
    double const* p = &m.points[2 * c.nodes[k]];
    double const* q = &m.points[2 * c.nodes[k + 1]];
    a += p[0] * q[1] - p[1] * q[0];
  }
  return a / 2;
}

// What an MSH 4.1 file of a network says, read by this test.
struct MshNetwork {
  std::map<int, std::string> physical_names;
  std::map<int, std::vector<int>> curve_bounds, curve_physicals;  // by curve tag
  std::map<std::size_t, std::pair<int, int>> node_entity;         // tag -> (dim, entity)
  std::map<int, std::vector<std::array<std::size_t, 2>>> lines;   // by curve tag
  std::map<int, std::vector<std::size_t>> point_elements;         // by point tag
  std::size_t node_data = 0;
  // Empty after a good parse; otherwise the first problem met.
  std::string problem;
};

MshNetwork parse_msh(std::string const& text) {
  MshNetwork r;
  std::istringstream in(text);
  std::string word, line;
  // Keeps the first message and returns a copy of the result so far, so a caller can leave with a
  // single return statement.
  auto fail = [&](std::string const& p) {
    if (r.problem.empty()) r.problem = p;
    return r;
  };
  // Each round starts at a section name. Every branch that goes on must also consume its section's
  // end word, or that word would be taken for the next section and refused as unexpected.
  while (in >> word) {
    if (word == "$MeshFormat") {
      std::string v;
      int type, size;
      in >> v >> type >> size >> word;
      if (v != "4.1" || type != 0) return fail("not MSH 4.1 ASCII");
    } else if (word == "$PhysicalNames") {
      std::size_t n;
      in >> n;
      // Reading n leaves the rest of its line in the stream. Without this call the first name line
      // would come out empty.
      std::getline(in, line);
      for (std::size_t k = 0; k < n; ++k) {
        std::getline(in, line);
        std::istringstream l(line);
        int dim, tag;
        l >> dim >> tag;
        std::string rest;
        std::getline(l, rest);
        if (dim != 1 || rest.size() < 3 || rest[1] != '"' || rest.back() != '"')
          return fail("bad physical name line: " + line);
        // The rest of the line still has its leading space: for the name outer it is 8 characters
        // long, and dropping the space and the two quotes leaves 8 - 3 = 5. The length test above
        // also keeps rest[1] in range.
        r.physical_names[tag] = rest.substr(2, rest.size() - 3);
      }
      in >> word;
    } else if (word == "$Entities") {
      std::size_t np, nc, ns, nv;
      in >> np >> nc >> ns >> nv;
      for (std::size_t k = 0; k < np; ++k) {
        int tag;
        double x, y, z;
        std::size_t nphys;
        in >> tag >> x >> y >> z >> nphys;
        // The physical tags of points are read over tag and dropped, just to move the stream on to
        // the next point.
        for (std::size_t p = 0; p < nphys; ++p) in >> tag;
      }
      for (std::size_t k = 0; k < nc; ++k) {
        int tag;
        double box[6];
        std::size_t nphys, nb;
        in >> tag;
        for (double& b : box) in >> b;
        in >> nphys;
        r.curve_physicals[tag].resize(nphys);
        for (int& p : r.curve_physicals[tag]) in >> p;
        in >> nb;
        r.curve_bounds[tag].resize(nb);
        for (int& b : r.curve_bounds[tag]) in >> b;
      }
      in >> word;
      // Surfaces and volumes are counted in the header but not parsed, so a file that lists some
      // ends up here with another word and fails.
      if (word != "$EndEntities") return fail("bad $Entities");
    } else if (word == "$Nodes") {
      std::size_t blocks, count, lo, hi;
      in >> blocks >> count >> lo >> hi;
      for (std::size_t b = 0; b < blocks; ++b) {
        int dim, tag, param;
        std::size_t n;
        in >> dim >> tag >> param >> n;
        // An MSH 4.1 block gives the tags of its nodes first and then their coordinates, three per
        // node even in 2D. The coordinates are read just to get past them.
        std::vector<std::size_t> tags(n);
        for (auto& t : tags) in >> t;
        for (std::size_t k = 0; k < 3 * n; ++k) {
          double c;
          in >> c;
        }
        for (auto t : tags) {
          if (t < lo || t > hi) return fail("node tag out of range");
          // emplace does not replace an existing entry, so a node written under two entities, such
          // as a corner listed with both of its curves, is caught here.
          if (!r.node_entity.emplace(t, std::make_pair(dim, tag)).second)
            return fail("node " + std::to_string(t) + " given twice");
        }
      }
      if (r.node_entity.size() != count) return fail("node count differs from the header");
      in >> word;
    } else if (word == "$Elements") {
      std::size_t blocks, count, lo, hi, seen = 0;
      in >> blocks >> count >> lo >> hi;
      for (std::size_t b = 0; b < blocks; ++b) {
        int dim, tag, type;
        std::size_t n;
        in >> dim >> tag >> type >> n;
        for (std::size_t e = 0; e < n; ++e, ++seen) {
          std::size_t t, a, c = 0;
          in >> t >> a;
          // A line element (type 1) has two nodes and a point element (type 15) has one, so the
          // second number may be read for lines alone; for a point it would swallow the next
          // element's number.
          if (type == 1) {
            in >> c;
            r.lines[tag].push_back({a, c});
          } else if (type == 15) {
            r.point_elements[tag].push_back(a);
          } else {
            return fail("unexpected element type");
          }
        }
      }
      if (seen != count) return fail("element count differs from the header");
      in >> word;
    } else if (word == "$NodeData") {
      // The first of the eight calls finishes the line of the section name. The other seven skip
      // the string tag count and the name, the real tag count and its value, and the integer tag
      // count with the first two integers, so that the next number is the count of nodes with
      // data.
      for (int k = 0; k < 8; ++k) std::getline(in, line);
      in >> r.node_data;
      while ((in >> word) && word != "$EndNodeData") {
      }
    } else {
      return fail("unexpected text '" + word + "'");
    }
  }
  // The loop ends when no further word can be read, and reaching the end of the text is the one
  // good reason for that.
  if (!in.eof()) return fail("unreadable");
  return r;
}

TEST(NetworkMsh, CurvesAreEntitiesBoundedBySharedVertexNodes) {
  NetworkMesh const m = domain_with_two_holes(6, 16);
  std::ostringstream out;
  write_network_msh(out, m);
  MshNetwork const f = parse_msh(out.str());
  ASSERT_EQ(f.problem, "");
  // Double quotes delimit a name in the file, so those inside it are expected as single quotes.
  EXPECT_EQ(f.physical_names, (std::map<int, std::string>{{1, "outer"}, {2, "holes 'round'"}}));
  // Every node once, in the entity of its vertex or of its curve.
  EXPECT_EQ(f.node_entity.size(), m.node_count());
  EXPECT_EQ(f.node_data, m.node_count());
  for (std::size_t v = 0; v < m.vertices.size(); ++v) {
    // A vertex node must belong to the point entity (dimension 0) and not to a curve that ends
    // there, or two curves would both lay claim to it.
    EXPECT_EQ(f.node_entity.at(m.vertices[v] + 1), std::make_pair(0, static_cast<int>(v + 1)));
    EXPECT_EQ(f.point_elements.at(static_cast<int>(v + 1)),
              std::vector<std::size_t>{m.vertices[v] + 1});
  }
  for (std::size_t c = 0; c < m.curves.size(); ++c) {
    SCOPED_TRACE("curve " + std::to_string(c + 1));
    int const tag = static_cast<int>(c + 1);
    NetworkMesh::Curve const& curve = m.curves[c];
    EXPECT_EQ(f.curve_physicals.at(tag), std::vector<int>{static_cast<int>(curve.group + 1)});
    auto const& bounds = f.curve_bounds.at(tag);
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0], static_cast<int>(curve.first_vertex + 1));
    // The sign tells the end of a curve from its start: the first half has the bounds 1 and -2,
    // the second 2 and -1, and the first hole 3 and -3.
    EXPECT_EQ(bounds[1], -static_cast<int>(curve.last_vertex + 1));
    // The elements chain from the start vertex's node to the end vertex's.
    auto const& lines = f.lines.at(tag);
    ASSERT_EQ(lines.size(), curve.nodes.size() - 1);
    EXPECT_EQ(lines.front()[0], m.vertices[curve.first_vertex] + 1);
    EXPECT_EQ(lines.back()[1], m.vertices[curve.last_vertex] + 1);
    for (std::size_t e = 0; e + 1 < lines.size(); ++e) EXPECT_EQ(lines[e][1], lines[e + 1][0]);
    // Starts at element 1 because element 0 begins at the vertex node, which belongs to a point.
    // The start nodes of the later elements are inner nodes and must belong to the curve itself.
    for (std::size_t e = 1; e < lines.size(); ++e)
      EXPECT_EQ(f.node_entity.at(lines[e][0]), std::make_pair(1, tag));
  }
}

TEST(NetworkGeoJson, ReadsBackAsTheSameCurvesAndGroups) {
  NetworkMesh m = domain_with_two_holes(3, 7);
  // One open line of its own, in a third group.
  m.groups.push_back("track");
  NetworkMesh::Curve track;
  // Runs from the corner (0, 0) to the seam node of the first hole, so it reuses two existing
  // nodes and adds none.
  track.nodes = {m.vertices[0], m.vertices[2]};
  track.first_vertex = 0;
  track.last_vertex = 2;
  track.group = 2;
  // A number that no other curve here is given. The comparison below leaves polygon numbers out,
  // as the reader counts its own.
  track.polygon = 9;
  m.curves.push_back(track);
  std::ostringstream out;
  write_network_geojson(out, m);
  NetworkInput in;
  std::string error;
  ASSERT_TRUE(read_text(out.str(), in, error)) << error << "\n" << out.str();
  ASSERT_EQ(in.groups, m.groups);
  // The two halves of the outer boundary are written as lines of a
  // MultiLineString (they are not rings), holes as rings of one polygon.
  ASSERT_EQ(in.curves.size(), m.curves.size());
  for (std::size_t c = 0; c < m.curves.size(); ++c) {
    SCOPED_TRACE(in.curves[c].origin);
    NetworkMesh::Curve const& curve = m.curves[c];
    bool const closed = curve.nodes.front() == curve.nodes.back();
    EXPECT_EQ(in.curves[c].closed, closed);
    std::vector<double> expected;
    // A closed curve is compared without its last entry, because the reader drops the closing
    // position: a hole of 7 nodes has 8 entries and 7 points.
    for (std::size_t k = 0; k + (closed ? 1 : 0) < curve.nodes.size(); ++k)
      for (int r = 0; r < 2; ++r) expected.push_back(m.points[2 * curve.nodes[k] + r]);
    // Equality is exact, so the writer must print enough digits for each coordinate to read back
    // as the same double. Curves must also come back in their original order.
    EXPECT_EQ(in.curves[c].points, expected);
    EXPECT_EQ(in.curves[c].group, curve.group);
  }
}

TEST(NetworkFiles, EachKnownExtensionIsWrittenAndOthersRefused) {
  NetworkMesh const m = domain_with_two_holes(3, 8);
  for (char const* ext : {".msh", ".geojson", ".json", ".vtu", ".vtk", ".csv", ".svg"}) {
    SCOPED_TRACE(ext);
    std::string const path = ::testing::TempDir() + "network_files" + ext;
    std::string error;
    ASSERT_TRUE(write_network_file(path, m, "two holes", error)) << error;
    std::ifstream in(path);
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(text.size(), 100u);
  }
  std::string error;
  std::string const path = ::testing::TempDir() + "network_files.txt";
  EXPECT_FALSE(write_network_file(path, m, "", error));
  EXPECT_EQ(error.rfind(path + ": unknown output format (use the extension .geojson, ", 0), 0u)
      << error;
  // A refused format must not leave an empty file behind.
  EXPECT_FALSE(std::ifstream(path).good());
}

// The first python3 on PATH that imports gmsh: the system's packages may
// sit behind another interpreter that comes first.
std::string gmsh_python() {
  // The shell tries each python3 in the order of PATH and stops at the first whose import
  // succeeds. printf adds no newline, so the output can go straight into a command. An empty
  // result, also when the pipe cannot be opened, makes the test skip.
  FILE* pipe = popen(
      "for p in $(which -a python3); do \"$p\" -c 'import gmsh' 2>/dev/null && "
      "printf '%s' \"$p\" && break; done",
      "r");
  if (!pipe) return "";
  char buf[512];
  std::string out;
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  return out;
}

TEST(NetworkMsh, GmshFillsADomainWithTwoHolesFromItsCurves) {
  std::string const python = gmsh_python();
  if (python.empty()) GTEST_SKIP() << "Gmsh's Python module (python3-gmsh) is not installed";
  NetworkMesh const m = domain_with_two_holes(10, 24);
  std::string const path = ::testing::TempDir() + "network_two_holes.msh";
  {
    // The inner block closes the stream, which writes out what it still buffers before Gmsh opens
    // the file.
    std::ofstream f(path);
    write_network_msh(f, m);
  }
  // The area is that of the polygons and not of true circles: a hole of 24 nodes and radius 0.5
  // covers about 0.7765, so the domain has about 16 - 1.5529 = 14.4471. The absolute values make
  // the result independent of the direction in which the holes run.
  double const area = shoelace(m, m.curves[0]) + shoelace(m, m.curves[1]) -
                      std::abs(shoelace(m, m.curves[2])) - std::abs(shoelace(m, m.curves[3]));
  char area_text[40];
  // Seventeen significant digits are enough to carry a double through text unchanged.
  std::snprintf(area_text, sizeof area_text, "%.17g", area);
  // The quotes keep the shell from ending the command at a semicolon. The list names curve tags: 1
  // and 2 together form the outer loop, 3 and 4 are the holes. Error output is joined to the
  // normal output so that a failure shows both.
  std::string const command = python + " " + FILUM_GMSH_FILL + " " + path + " '1,2;3;4' " +
                              area_text + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[512];
  std::string out;
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  int const raw = pclose(pipe);
  // pclose returns a wait status and not an exit code. WEXITSTATUS has a meaning just after a
  // normal exit, so WIFEXITED comes first, and a process ended by a signal fails the test as well.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command << "\n" << out;
  EXPECT_NE(out.find("all ours"), std::string::npos) << out;
}

}  // namespace
