// Interoperability with Gmsh, a mesher of its own: the MSH files that filum
// line and filum spline write for rings pass Gmsh's check with no duplicate
// node, and Gmsh's surface mesher fills the closed curve with triangles
// unless our report says that the line crosses itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_checks.h"

namespace {

using filum_tool_test::shell;

// A directory of its own per process: Gmsh writes files next to its inputs.
std::string dir() {
  static std::string const d = [] {
    std::string const path = ::testing::TempDir() + "filum_gmsh_" + std::to_string(getpid());
    shell("mkdir -p " + path);
    return path;
  }();
  return d;
}

std::string slurp(std::string const& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rings written as point files whose last point repeats the first.
struct Ring {
  char const* name;
  std::vector<std::array<double, 2>> points;
};

std::vector<Ring> rings() {
  std::vector<Ring> out;
  constexpr double pi = 3.14159265358979323846;
  Ring circle{"circle", {}};
  for (int k = 0; k < 40; ++k) circle.points.push_back({std::cos(2 * pi * k / 40), std::sin(2 * pi * k / 40)});
  out.push_back(circle);
  // A sharp trailing edge at (1, 0), clustered at the leading edge.
  Ring airfoil{"airfoil", {}};
  auto half = [](double x) {
    return 0.6 * (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                  0.1036 * x * x * x * x);
  };
  for (int k = 0; k < 50; ++k) {
    double const x = 0.5 * (1 + std::cos(pi * k / 50));
    airfoil.points.push_back({x, half(x)});
  }
  for (int k = 0; k < 50; ++k) {
    double const x = 0.5 * (1 - std::cos(pi * k / 50));
    airfoil.points.push_back({x, -half(x)});
  }
  out.push_back(airfoil);
  // A coast with spikes.
  Ring coast{"coast", {}};
  for (int k = 0; k < 200; ++k) {
    double const a = 2 * pi * k / 200;
    double const r = 10 + 0.3 * std::sin(13.0 * k) + (k % 23 == 0 ? 2 : 0);
    coast.points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  out.push_back(coast);
  for (Ring& r : out) r.points.push_back(r.points.front());
  return out;
}

std::string write_ring(Ring const& r) {
  std::string const path = dir() + "/" + r.name + ".csv";
  std::ofstream f(path);
  f.precision(17);
  f << "x,y\n";
  for (auto const& p : r.points) f << p[0] << "," << p[1] << "\n";
  return path;
}

// Triangles in the $Elements section of an MSH 4.1 file: the blocks of
// element type 2.
long triangles(std::string const& msh) {
  std::istringstream in(msh.substr(msh.find("$Elements")));
  std::string tag;
  long blocks = 0, total = 0, count = 0;
  in >> tag >> blocks >> total;
  long minimum, maximum;
  in >> minimum >> maximum;
  long tris = 0;
  for (long b = 0; b < blocks; ++b) {
    int dim, entity, type;
    in >> dim >> entity >> type >> count;
    std::string line;
    std::getline(in, line);
    for (long e = 0; e < count; ++e) std::getline(in, line);
    if (type == 2) tris += count;
  }
  return tris;
}

struct Case {
  char const* command;
  char const* options;
};

TEST(Gmsh, ChecksAndFillsTheRingsWeWrite) {
  if (shell("command -v gmsh") != 0)
    GTEST_SKIP() << "gmsh is not installed (Debian package gmsh): the interoperability test "
                    "needs it";
  Case const cases[] = {{"line", "--size 0.05 --feature-angle 30"},
                        {"line", "--size 1 --chordal-error 0.01"},
                        {"spline", "--size 0.05 --chordal-error 0.001"},
                        {"spline", "--size 0.05 --c2"}};
  for (Ring const& ring : rings())
    for (Case const& c : cases) {
      std::string const input = write_ring(ring);
      double const scale = std::string(ring.name) == "coast" ? 10 : 1;
      std::string options = c.options;
      if (scale != 1) options += " --size " + std::to_string(0.05 * scale);
      SCOPED_TRACE(std::string(ring.name) + ": filum " + c.command + " " + options);
      std::string const msh = dir() + "/" + ring.name + ".msh";
      std::string out;
      ASSERT_EQ(shell(std::string(FILUM_CLI) + " " + c.command + " " + input + " " + options +
                          " -o " + msh,
                      &out),
                0)
          << out;
      // The report tells whether the new line crosses itself, which no 2D
      // mesher accepts (a c2 spline through the coast's spikes loops).
      ASSERT_NE(out.find("crossings "), std::string::npos) << out;
      bool const crosses = out.find("crossings 0") == std::string::npos;
      EXPECT_TRUE(!crosses || std::string(ring.name) == "coast") << out;
      EXPECT_EQ(filum_tool_test::duplicate_nodes(slurp(msh)), "");
      ASSERT_EQ(shell("cd " + dir() + " && gmsh -check " + msh, &out), 0) << out;
      EXPECT_EQ(out.find("already exists"), std::string::npos) << out;
      EXPECT_EQ(out.find("Error"), std::string::npos) << out;
      // Gmsh's own surface mesher, bounded by our closed curve.
      std::string const geo = dir() + "/" + ring.name + "_fill.geo";
      std::string const filled = dir() + "/" + ring.name + "_filled.msh";
      std::ofstream(geo) << "Merge \"" << msh << "\";\nCurve Loop(100) = {1};\n"
                         << "Plane Surface(100) = {100};\nMesh 2;\nSave \"" << filled << "\";\n";
      int const filled_status = shell("cd " + dir() + " && gmsh " + geo + " -0", &out);
      if (crosses) {
        EXPECT_NE(out.find("intersections in the 1D mesh"), std::string::npos) << out;
        continue;
      }
      ASSERT_EQ(filled_status, 0) << out;
      EXPECT_EQ(out.find("Error"), std::string::npos) << out;
      EXPECT_GT(triangles(slurp(filled)), 0) << out;
    }
}

}  // namespace
