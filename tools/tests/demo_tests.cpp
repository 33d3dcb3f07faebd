// The demo's files: every curve's MSH, VTU and SVG file is written and well
// formed, closed curves have their seam node once, and Gmsh, meshio and
// rsvg-convert load them when they are installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "file_checks.h"

namespace {

using filum_tool_test::meshio_python;
using filum_tool_test::shell;

char const* const kCurves[] = {"graded_segment", "circle_chordal", "spline", "full_arc",
                               "helix_aniso"};

bool closed(std::string const& curve) { return curve == "circle_chordal" || curve == "full_arc"; }

std::string slurp(std::string const& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DemoFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // CTest runs each test in its own process, possibly at the same time.
    dir_ = ::testing::TempDir() + "filum_demo_out_" + std::to_string(getpid());
    status_ = shell(std::string(FILUM_DEMO) + " " + dir_, &report_);
  }
  static std::string file(char const* curve, char const* ext) { return dir_ + "/" + curve + ext; }
  static std::string dir_, report_;
  static int status_;
};
std::string DemoFiles::dir_, DemoFiles::report_;
int DemoFiles::status_ = -1;

TEST_F(DemoFiles, ReportsOneLinePerCurve) {
  ASSERT_EQ(status_, 0) << report_;
  for (char const* curve : kCurves) {
    std::size_t const at = report_.find(std::string("\n") + curve + " ");
    ASSERT_NE(at, std::string::npos) << curve << "\n" << report_;
    std::string const line = report_.substr(at + 1, report_.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(" ms"), std::string::npos) << line;
    EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  }
}

TEST_F(DemoFiles, MshAndSvgAreWellFormed) {
  ASSERT_EQ(status_, 0) << report_;
  for (char const* curve : kCurves) {
    SCOPED_TRACE(curve);
    filum_tool_test::MshSummary s;
    EXPECT_EQ(filum_tool_test::check_msh(slurp(file(curve, ".msh")), &s), "");
    EXPECT_GT(s.elements, 0u);
    // One chain per curve; a closed one ends on its first node.
    EXPECT_EQ(s.nodes, s.elements + (closed(curve) ? 0 : 1));
    EXPECT_EQ(filum_tool_test::duplicate_nodes(slurp(file(curve, ".msh"))), "");
    std::string const svg = slurp(file(curve, ".svg"));
    EXPECT_EQ(filum_tool_test::check_svg(svg), "");
    EXPECT_EQ(filum_tool_test::check_svg_inside(svg, 900, 640), "");
    EXPECT_EQ(filum_tool_test::render_problem(file(curve, ".svg")), "");
  }
}

TEST_F(DemoFiles, GmshLoadsTheMeshes) {
  if (shell("command -v gmsh") != 0) GTEST_SKIP() << "gmsh is not installed";
  ASSERT_EQ(status_, 0) << report_;
  // Gmsh reads each file and saves it again: the copy has the same nodes
  // and elements.
  for (char const* curve : kCurves) {
    SCOPED_TRACE(curve);
    std::string const copy = file(curve, ".gmsh.msh");
    std::string out;
    EXPECT_EQ(shell("gmsh " + file(curve, ".msh") + " -save -format msh41 -o " + copy, &out), 0)
        << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    filum_tool_test::MshSummary ours, theirs;
    EXPECT_EQ(filum_tool_test::check_msh(slurp(file(curve, ".msh")), &ours), "");
    EXPECT_EQ(filum_tool_test::check_msh(slurp(copy), &theirs), "");
    EXPECT_EQ(theirs.nodes, ours.nodes);
    EXPECT_EQ(theirs.elements, ours.elements);
  }
}

TEST_F(DemoFiles, GmshFindsNoDuplicateNodes) {
  if (shell("command -v gmsh") != 0) GTEST_SKIP() << "gmsh is not installed";
  ASSERT_EQ(status_, 0) << report_;
  for (char const* curve : kCurves) {
    SCOPED_TRACE(curve);
    std::string out;
    // Run in the output directory: Gmsh writes what it finds next to it.
    EXPECT_EQ(shell("cd " + dir_ + " && gmsh -check " + file(curve, ".msh"), &out), 0) << out;
    EXPECT_EQ(out.find("already exists"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  }
}

TEST_F(DemoFiles, MeshioLoadsTheMeshes) {
  std::string const python = meshio_python();
  if (python.empty()) GTEST_SKIP() << "meshio is not installed";
  ASSERT_EQ(status_, 0) << report_;
  // Both formats give the same points, lines and sizes.
  std::string const script =
      "import meshio, sys, numpy as np; a = meshio.read(sys.argv[1]); b = meshio.read(sys.argv[2]); "
      "assert a.cells[0].type == 'line' and b.cells[0].type == 'line', (a.cells, b.cells); "
      "assert np.array_equal(a.points, b.points); "
      "assert np.array_equal(a.cells[0].data, b.cells[0].data); "
      "assert np.array_equal(a.point_data['size'], b.point_data['size']); print(len(a.points))";
  for (char const* curve : kCurves) {
    std::string out;
    EXPECT_EQ(shell(python + " -c \"" + script + "\" " + file(curve, ".msh") + " " +
                        file(curve, ".vtu"),
                    &out),
              0)
        << curve << "\n"
        << out;
  }
}

}  // namespace
