// The demo's files: every curve's MSH and SVG file is written and well
// formed; Gmsh and meshio load them when they are installed.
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

char const* const kCurves[] = {"graded_segment", "circle_chordal", "spline", "full_arc",
                               "helix_aniso"};

int shell(std::string const& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    if (output) output->append(buf, n);
  int const raw = pclose(pipe);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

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
    EXPECT_EQ(s.nodes, s.elements + 1);  // one open chain per curve
    std::string const svg = slurp(file(curve, ".svg"));
    EXPECT_EQ(filum_tool_test::check_svg(svg), "");
    EXPECT_EQ(filum_tool_test::check_svg_inside(svg, 900, 640), "");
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

// The first python3 on PATH that imports meshio: the system's packages may
// sit behind another interpreter that comes first.
std::string meshio_python() {
  std::string out;
  if (shell("for p in $(which -a python3); do \"$p\" -c 'import meshio' 2>/dev/null && "
            "printf '%s' \"$p\" && break; done",
            &out) != 0)
    return "";
  return out;
}

TEST_F(DemoFiles, MeshioLoadsTheMeshes) {
  std::string const python = meshio_python();
  if (python.empty()) GTEST_SKIP() << "meshio is not installed";
  ASSERT_EQ(status_, 0) << report_;
  for (char const* curve : kCurves) {
    std::string out;
    std::string const script =
        "import meshio, sys; m = meshio.read(sys.argv[1]); "
        "assert m.cells[0].type == 'line', m.cells; print(len(m.points))";
    EXPECT_EQ(shell(python + " -c \"" + script + "\" " + file(curve, ".msh"), &out), 0)
        << curve << "\n"
        << out;
  }
}

}  // namespace
