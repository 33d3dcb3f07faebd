// filum domain end to end: a domain with two holes, from GeoJSON and from
// point files, filled with triangles by Gmsh from the written curves; and
// inputs that must be refused with a message that says where, writing
// nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int exit = -1;
  std::string output;
};

Outcome run(std::string const& command) {
  Outcome r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) r.output += buf;
  int const raw = pclose(pipe);
  r.exit = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

Outcome filum(std::string const& args) { return run(std::string(FILUM_CLI) + " domain " + args); }

// Unique per process: other builds may run these tests at the same time.
std::string temp(std::string const& name) {
  return ::testing::TempDir() + "domain_" + std::to_string(getpid()) + "_" + name;
}

std::string write(std::string const& name, std::string const& text) {
  std::string const path = temp(name);
  std::ofstream(path) << text;
  return path;
}

bool exists(std::string const& path) { return std::ifstream(path).good(); }

// The first python3 on PATH that imports gmsh.
std::string gmsh_python() {
  Outcome const r =
      run("for p in $(which -a python3); do \"$p\" -c 'import gmsh' 2>/dev/null && "
          "printf '%s' \"$p\" && break; done");
  return r.output;
}

// An outer boundary with a roof, a square hole and a triangular hole: every
// point a corner kept by the feature angle, so the meshed domain's area is
// the input's: 70 - 4 - 2.
char const* const kLake =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"lake"},
"geometry":{"type":"Polygon","coordinates":[
[[0,0],[10,0],[10,6],[5,8],[0,6],[0,0]],
[[2,2],[4,2],[4,4],[2,4],[2,2]],
[[6,2],[8,3],[6,4],[6,2]]]}}]})";

void expect_gmsh_fills(std::string const& msh, std::string const& loops, double area) {
  std::string const python = gmsh_python();
  if (python.empty()) GTEST_SKIP() << "Gmsh's Python module (python3-gmsh) is not installed";
  Outcome const r =
      run(python + " " + FILUM_GMSH_FILL + " " + msh + " '" + loops + "' " + std::to_string(area));
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find("all ours"), std::string::npos) << r.output;
}

TEST(Domain, GmshFillsTheTwoHolesOfAGeoJsonPolygon) {
  std::string const in = write("lake.geojson", kLake), out = temp("lake.msh");
  Outcome const r = filum(in + " --size 0.3 --feature-angle 1 --threads 3 -o " + out);
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find("3 curves, 3 vertices"), std::string::npos) << r.output;
  expect_gmsh_fills(out, "1;2;3", 64);
}

TEST(Domain, GmshFillsADomainFromPointFilesThatShareVertices) {
  // The outer boundary in two files meeting at (10, 0) and (0, 6); the
  // holes one ring file each; each file its own size.
  std::string const lower = write("lower.csv", "x,y,size\n0,6,0.2\n0,0,0.3\n10,0,0.5\n");
  std::string const upper = write("upper.csv", "x,y,size\n10,0,0.4\n10,6,0.4\n5,8,0.4\n0,6,0.4\n");
  std::string const square = write("square.csv", "2,2\n4,2\n4,4\n2,4\n2,2\n");
  std::string const triangle = write("triangle.csv", "6,2\n8,3\n6,4\n6,2\n");
  std::string const out = temp("files.msh");
  Outcome const r = filum(lower + " " + upper + " " + square + " " + triangle +
                          " --size 0.25 --feature-angle 1 -o " + out + " -o " + temp("files.vtu"));
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find("4 curves, 4 vertices"), std::string::npos) << r.output;
  std::ifstream f(out);
  std::stringstream text;
  text << f.rdbuf();
  for (char const* group : {"lower\"", "upper\"", "square\"", "triangle\""})
    EXPECT_NE(text.str().find(group), std::string::npos) << group;
  expect_gmsh_fills(out, "1,2;3;4", 64);
}

TEST(Domain, BadInputsAreRefusedSayingWhereAndWriteNothing) {
  std::string const a = write("a.csv", "0,0\n1,0\n");
  std::string const gap = write("gap.csv", "1.0000001,0\n1,1\n0,0\n");  // misses a's end
  std::string const space = write("space.csv", "0,0,0\n0,1,0\n");
  std::string const broken =
      write("broken.geojson", "{\"type\": \"Polygon\",\n \"coordinates\": [[[0,0],[1,0]],,]}");
  std::string const point = write("point.geojson", R"({"type":"Point","coordinates":[0,0]})");
  std::string const cross = write("cross.csv", "0.5,-1\n0.5,1\n");
  struct Case {
    char const* name;
    std::string args;
    int exit;
    std::vector<std::string> words;
  } const cases[] = {
      {"ends that nearly meet",
       a + " " + gap + " --size 0.1",
       1,
       {"a.csv (its last point)", "gap.csv (its first point)", "nearly meet", "1e-07"}},
      {"curves of two dimensions", a + " " + space + " --size 0.1", 1, {"space.csv", "3D"}},
      {"text that is not JSON", broken + " --size 0.1", 1, {"broken.geojson:2:"}},
      {"a geometry without curves", point + " --size 0.1", 1, {"point.geojson", "Point"}},
      {"curves that cross", a + " " + cross + " --size 0.1", 1, {"crossing", "cross.csv"}},
      {"too many elements", a + " --size 1e-9", 1, {"--max-elements"}},
      {"no size", a, 1, {"no size"}},
      {"no file", " --size 1", 2, {"no input"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const out = temp("refused.msh");
    std::remove(out.c_str());
    Outcome const r = filum(c.args + " -o " + out);
    EXPECT_EQ(r.exit, c.exit) << r.output;
    for (std::string const& w : c.words) EXPECT_NE(r.output.find(w), std::string::npos) << r.output;
    EXPECT_FALSE(exists(out));
  }
}

}  // namespace
