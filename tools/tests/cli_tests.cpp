// The filum command run end to end on the files of tests/data.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "file_checks.h"

namespace {

struct Run {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs the command with `args`, after the environment settings `env` (such
// as "A=1 "); the output is standard output and standard error together, or
// standard output alone when `stdout_only`.
Run run(std::string const& args, std::string const& env = "", bool stdout_only = false) {
  std::string const command =
      env + std::string(FILUM_CLI) + " " + args + (stdout_only ? " 2>/dev/null" : " 2>&1");
  Run r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  int const raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string data(char const* name) { return std::string(FILUM_TEST_DATA) + "/" + name; }

// Unique per process: other builds may run these tests at the same time.
std::string temp(char const* name) {
  return ::testing::TempDir() + "filum_cli_" + std::to_string(getpid()) + "_" + name;
}

std::string slurp(std::string const& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  std::string args;
  int status;
  std::vector<std::string> expected;  // substrings of the output
};

void check_cases(std::vector<Case> const& cases) {
  for (Case const& c : cases) {
    SCOPED_TRACE(c.args);
    Run const r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (std::string const& e : c.expected)
      EXPECT_NE(r.output.find(e), std::string::npos) << "missing: " << e << "\n" << r.output;
  }
}

TEST(Cli, HelpForEveryCommand) {
  check_cases({
      {"--help", 0, {"usage: filum COMMAND", "line", "spline", "straight", "extrude"}},
      {"", 2, {"usage: filum COMMAND"}},
      {"mesh", 2, {"unknown command 'mesh'"}},
      {"--version", 0, {"filum 4.8.0.0"}},
      {"line --help", 0, {"usage: filum line", "--chordal-error", "--nefs-min", "--output"}},
      {"spline -h", 0, {"usage: filum spline", "--gradation", "--tangent-ends"}},
      {"straight --help", 0, {"usage: filum straight", "--elements"}},
      {"extrude --help", 0, {"usage: filum extrude", "--translate", "--center", "--sizes"}},
  });
}

TEST(Cli, ExtrudeWritesLinesAndArcs) {
  std::string const msh = temp("arc.msh"), svg = temp("arc.svg"), vtk = temp("line.vtk");
  check_cases({
      {"extrude --from 1,0 --center 0,0 --angle 90 --elements 4 -o " + msh + " -o " + svg,
       0,
       {"extrude: 4 elements, 5 nodes"}},
      {"extrude --from 0,0,0 --translate 1,0,0 --sizes 0.1,0.3 -o " + vtk,
       0,
       {"extrude: 6 elements, 7 nodes, edge length 0.1005 .. 0.251"}},
      // Without -o the nodes go to standard output as CSV.
      {"extrude --from 0,0 --translate 1,0 --elements 2",
       0,
       {"x,y,size,t\n0,0,0.5,0\n0.5,0,0.5,0.5\n1,0,0.5,1\n"}},
  });
  filum_tool_test::MshSummary s;
  EXPECT_EQ(filum_tool_test::check_msh(slurp(msh), &s), "");
  EXPECT_EQ(s.elements, 4u);
  EXPECT_EQ(filum_tool_test::check_svg(slurp(svg)), "");
  EXPECT_EQ(filum_tool_test::render_problem(svg), "");
  EXPECT_NE(slurp(vtk).find("LINES 6 18"), std::string::npos);
}

TEST(Cli, ExtrudeExplainsRejectedArguments) {
  check_cases({
      {"extrude --from 1,0 --center 1,0 --angle 90 --sizes 0.1",
       1,
       {"extrude_rotate rejected argument 3 (C): the arc has zero length",
        "check --from, --center"}},
      {"extrude --from 0,0 --translate 1,0 --sizes 0,0.1",
       1,
       {"extrude_translate rejected argument 4 (h0)", "first value of --sizes"}},
      {"extrude --from 1,0,0 --center 0,0,0 --axis 0,0,1 --angle 90 --sizes 0.1,-1",
       1,
       {"extrude_rotate rejected argument 6 (h1)"}},
      {"extrude --from 0,0 --translate 0,0 --sizes 0.1",
       1,
       {"extrude_translate rejected argument 3 (V)", "check --translate"}},
      // Usage errors are found before any call.
      {"extrude --from 0,0 --translate 1,0,0 --elements 3", 2, {"--translate: expected 2"}},
      {"extrude --from 0,0 --elements 3", 2, {"give either --translate"}},
      {"extrude --from 0,0,0 --center 0,0,0 --angle 90 --elements 3", 2, {"needs --axis"}},
      {"extrude --from 0,0 --translate 1,0 --elements -3", 2, {"--elements: '-3' is not a whole"}},
      {"extrude --from 0,0 --translate 1,0 --elements 3 --even",
       2,
       {"--even applies with --sizes"}},
      {"extrude --from 0,0 --translate 1,0 --elements 3 -o a.txt", 2, {"unknown output format"}},
      {"extrude --from 0,0 --translate 1,0 --elements 3 --bogus", 2, {"unknown option '--bogus'"}},
  });
}

TEST(Cli, BrokenFilesNameTheFileTheLineAndTheProblem) {
  check_cases({
      {"spline " + data("bad_count.csv"), 1, {"bad_count.csv:4: expected 3 values, found 2"}},
      {"spline " + data("bad_number.csv"),
       1,
       {"bad_number.csv:3: 'O' in column 2 is not a number"}},
      {"spline " + data("empty.csv") + " --size 1", 1, {"empty.csv: no points found"}},
      {"spline " + data("no_such_file.csv"), 1, {"no_such_file.csv: cannot open"}},
      {"spline " + data("circle.csv"), 1, {"circle.csv: no sizes: give a size column or --size H"}},
      {"spline " + data("circle.csv") + " --columns x,y,q --size 1",
       2,
       {"--columns: unknown column name 'q'"}},
      {"spline " + data("graded.csv") + " " + data("graded.csv"), 2, {"expected one input file"}},
      {"spline " + data("graded.csv") + " --nefs-max x",
       2,
       {"--nefs-max: 'x' is not a whole number"}},
  });
}

TEST(Cli, SplineMeshesAndExplainsRejectedArguments) {
  std::string const svg = temp("spline.svg");
  check_cases({
      {"spline " + data("spline_points.txt") + " --chordal-error -0.01 --gradation 0.3 -o " + svg,
       0,
       {"spline: ", "(target size 0.2 .. 0.2)", "report: "}},
      // A metric input writes its metrics back.
      {"spline " + data("helix_metrics.txt") + " --nefs-max 20 -q",
       0,
       {"x,y,z,m11,m12,m22,m13,m23,m33,t\n1,0,0,16,0,16,0,0,16,0\n"}},
      {"spline " + data("bad_size.csv"),
       1,
       {"mesh_curve rejected the size column",
        "bad_size.csv:3: size -0.5 is not a positive size"}},
      {"spline " + data("bad_metric.txt"),
       1,
       {"mesh_curve rejected the metric columns",
        "bad_metric.txt:3: the metric is not positive definite"}},
      {"spline " + data("graded.csv") + " --size -1", 2, {"--size: '-1' is not a positive number"}},
      {"spline " + data("graded.csv") + " --nefs-min 0",
       2,
       {"--nefs-min: '0' is not a whole number from 1"}},
      {"spline " + data("graded.csv") + " --chordal-error 0.1 --min-size -1",
       2,
       {"--min-size: '-1' is not a number >= 0"}},
      {"spline " + data("graded.csv") + " --tangent-ends",
       1,
       {"graded.csv: 3 points read, at least 4 needed (with --tangent-ends"}},
  });
  EXPECT_EQ(filum_tool_test::check_svg(slurp(svg)), "");
  EXPECT_EQ(filum_tool_test::render_problem(svg), "");
}

TEST(Cli, LineMeshesFilesAndWritesEveryFormat) {
  std::string const msh = temp("circle.msh"), csv = temp("graded.csv"), svg = temp("helix.svg");
  check_cases({
      {"line " + data("circle.csv") + " --size 0.3 --chordal-error 0.01 -o " + msh,
       0,
       {"line: ", " elements", "(target size 0.25 .. 0.2555)", "wrote " + msh}},
      {"line " + data("graded.csv") + " -o " + csv, 0, {"(target size 0.1 .. 0.2715)"}},
      {"line " + data("helix_metrics.txt") + " --nefs-max 20 -o " + svg,
       0,
       {"line: 20 elements, 21 nodes"}},
      {"line " + data("graded.csv") + " --even -q -o " + csv, 0, {}},
  });
  filum_tool_test::MshSummary s;
  EXPECT_EQ(filum_tool_test::check_msh(slurp(msh), &s), "");
  // The circle is closed: its seam node is written once.
  EXPECT_EQ(s.nodes, s.elements);
  EXPECT_EQ(filum_tool_test::duplicate_nodes(slurp(msh)), "");
  EXPECT_EQ(filum_tool_test::check_svg(slurp(svg)), "");
  EXPECT_EQ(filum_tool_test::render_problem(svg), "");
  // The CSV output reads back as a point file with sizes, both ends kept;
  // --even made the count even.
  std::string const text = slurp(csv);
  EXPECT_EQ(text.rfind("x,y,size,t\n0,0,0.1,0\n", 0), 0u) << text;
  std::size_t rows = 0;
  for (char c : text) rows += (c == '\n');
  EXPECT_EQ((rows - 2) % 2, 0u) << text;  // header + nodes = header + elements + 1
}

TEST(Cli, LineExplainsRejectedArguments) {
  check_cases({
      {"line " + data("bad_size.csv"),
       1,
       {"mesh_curve rejected the size column",
        "bad_size.csv:3: size -0.5 is not a positive size"}},
      {"line " + data("coincident.csv"),
       1,
       {"mesh_curve rejected POINTS", "fewer than 2 distinct points",
        "check the points of", "coincident.csv (2 points read)"}},
      {"line " + data("bad_metric.txt"),
       1,
       {"mesh_curve rejected the metric columns",
        "bad_metric.txt:3: the metric is not positive definite"}},
      {"line " + data("graded.csv") + " --nefs-min 0", 2, {"--nefs-min: '0' is not a whole"}},
      {"line " + data("graded.csv") + " --nefs-min 5 --nefs-max 4",
       2,
       {"--nefs-min 5 is above --nefs-max 4"}},
      {"line " + data("graded.csv") + " --size 0", 2, {"--size: '0' is not a positive number"}},
      {"line " + data("circle.csv"), 1, {"circle.csv: no sizes"}},
  });
}

TEST(Cli, StraightKeepsEveryPoint) {
  std::string const csv = temp("straight.csv");
  check_cases({
      {"straight " + data("graded.csv") + " -o " + csv, 0, {"straight: "}},
      {"straight " + data("graded.csv") + " --elements 4 -q", 0, {"x,y,size,t\n0,0,0.5,0\n"}},
      {"straight " + data("bad_size.csv"),
       1,
       {"mesh_straight rejected argument 3 (sizes)", "bad_size.csv:3"}},
      {"straight " + data("coincident.csv") + " --elements 4",
       1,
       {"mesh_straight rejected argument 3 (nefs)", "no finite length"}},
      {"straight " + data("graded.csv") + " --elements 4 --size 1",
       2,
       {"either --elements or --size"}},
  });
  // The corner point (1, 0) of the input is a node of the straight mesh,
  // with the size of its own row (0.3) and its chord-length parameter.
  EXPECT_NE(slurp(csv).find("\n1,0,0.3,0.5\n"), std::string::npos) << slurp(csv);
}

// What other tools read: MSH 4.1 and 2.2 pass Gmsh's check, and meshio reads
// the same nodes, lines and sizes from MSH 2.2, VTU and CSV.
TEST(Cli, OutputsLoadInOtherTools) {
  std::string const m41 = temp("c41.msh"), m22 = temp("c22.msh"), vtu = temp("c.vtu");
  std::string const csv = temp("c.csv");
  check_cases({
      {"line " + data("circle.csv") + " --size 0.3 -q -o " + m41 + " -o " + vtu + " -o " + csv, 0,
       {}},
      {"line " + data("circle.csv") + " --size 0.3 -q --msh-version 2.2 -o " + m22, 0, {}},
  });
  EXPECT_EQ(slurp(m22).rfind("$MeshFormat\n2.2 0 8\n", 0), 0u);
  EXPECT_EQ(filum_tool_test::msh_nodes(slurp(m22)), filum_tool_test::msh_nodes(slurp(m41)));
  if (filum_tool_test::shell("command -v gmsh") == 0) {
    for (std::string const& f : {m41, m22}) {
      std::string out;
      EXPECT_EQ(filum_tool_test::shell("cd " + ::testing::TempDir() + " && gmsh -check " + f, &out),
                0);
      EXPECT_EQ(out.find("Error"), std::string::npos) << out;
      EXPECT_EQ(out.find("already exists"), std::string::npos) << out;
    }
  }
  std::string const python = filum_tool_test::meshio_python();
  if (python.empty()) GTEST_SKIP() << "meshio is not installed";
  std::string const script =
      "import meshio, sys, numpy as np; a = meshio.read(sys.argv[1]); b = meshio.read(sys.argv[2]); "
      "c = np.loadtxt(sys.argv[3], delimiter=',', skiprows=1); "
      "assert b.cells[0].type == 'line' and len(b.cells[0].data) == len(b.points); "
      "assert np.array_equal(a.points, b.points) and np.array_equal(a.points[:, :2], c[:, :2]); "
      "assert np.array_equal(a.cells[0].data, b.cells[0].data); "
      "assert np.array_equal(a.point_data['size'], b.point_data['size'])";
  std::string out;
  EXPECT_EQ(filum_tool_test::shell(python + " -c \"" + script + "\" " + m22 + " " + vtu + " " + csv,
                                   &out),
            0)
      << out;
}

// A million input points: the picture draws what a picture can show, so it
// stays small and renders, and the meshes of both commands come out whole.
TEST(Cli, AMillionPointsGiveAPictureThatRenders) {
  std::string const csv = temp("spiral.csv"), svg = temp("spiral.svg"), out = temp("spiral.msh");
  {
    std::FILE* f = std::fopen(csv.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "x,y\n");
    int const n = 1000000;
    for (int k = 0; k < n; ++k) {
      double const t = 40 * 3.14159265358979323846 * k / (n - 1), r = 1 + t;
      std::fprintf(f, "%.9g,%.9g\n", r * std::cos(t), r * std::sin(t));
    }
    std::fclose(f);
  }
  check_cases({{"line " + csv + " --size 0.05 -o " + svg + " -o " + out, 0, {"wrote"}},
               {"spline " + csv + " --size 0.5 -o " + svg, 0, {"wrote"}}});
  std::string const picture = slurp(svg);
  EXPECT_LT(picture.size(), 1000000u);
  EXPECT_EQ(filum_tool_test::check_svg(picture), "");
  EXPECT_EQ(filum_tool_test::render_problem(svg), "");
}

// Coordinates far from the origin, whose tick positions differ by less than
// their spacing in floating point: the picture is still written, promptly.
TEST(Cli, PicturesOfCurvesFarFromTheOriginAreWritten) {
  std::string const csv = temp("far.csv"), svg = temp("far.svg");
  std::ofstream(csv) << "x,y\n1e16,0\n10000000000000002,2\n";
  ::Run const r = run("line " + csv + " --size 0.5 -q -o " + svg, "timeout 20 ");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(filum_tool_test::check_svg(slurp(svg)), "");
  EXPECT_EQ(filum_tool_test::render_problem(svg), "");
}

// One rule for every command: a wrong command line exits 2 before any
// work, a file or a library that rejects the input exits 1, and each
// message names the option, or the file and what was found in it.
TEST(Cli, UsageErrorsExitTwoInputErrorsExitOne) {
  std::string const g = data("graded.csv");
  std::string const out = temp("usage.csv");
  check_cases({
      // Every numeric option, checked by the same rules.
      {"line " + g + " --size abc", 2, {"--size: 'abc' is not a finite number"}},
      {"line " + g + " --chordal-error abc", 2, {"--chordal-error: 'abc' is not a finite number"}},
      {"line " + g + " --chordal-error nan", 2, {"--chordal-error: 'nan' is not a finite"}},
      {"spline " + g + " --chordal-error inf", 2, {"--chordal-error: 'inf' is not a finite"}},
      {"line " + g + " --size=", 2, {"--size: '' is not a finite number"}},
      {"line " + g + " --chordal-error 0.1 --min-size -1", 2, {"'-1' is not a number >= 0"}},
      {"spline " + g + " --chordal-error 0.1 --min-size -1", 2, {"'-1' is not a number >= 0"}},
      {"spline " + g + " --gradation -1", 2, {"--gradation: '-1' is not a number >= 0"}},
      {"straight " + g + " --elements 0", 2, {"--elements: '0' is not a whole number from 1"}},
      {"line " + g + " --nefs-max 0", 2, {"--nefs-max: '0' is not a whole number from 1"}},
      {"line " + g + " --nefs-min 1.5", 2, {"--nefs-min: '1.5' is not a whole number"}},
      {"line " + g + " --max-elements -5", 2, {"--max-elements: '-5' is not a whole number"}},
      {"extrude --from 0,0 --translate 1,0 --elements 0", 2, {"--elements: '0' is not a whole"}},
      {"extrude --from 1,0 --center 0,0 --angle x --elements 3", 2, {"--angle: 'x' is not a"}},
      // Options that do nothing without another are refused.
      {"line " + g + " --min-size 0.1", 2, {"--min-size does nothing without --chordal-error"}},
      {"spline " + g + " --background-size 0.1",
       2,
       {"--background-size does nothing without --gradation"}},
      {"line " + g + " --msh-version 2.2", 2, {"--msh-version does nothing without --output"}},
      {"line " + g + " -o " + out + " --msh-version 2.2",
       2,
       {"--msh-version does nothing without a .msh output"}},
      {"line " + g + " -o " + temp("v.msh") + " --msh-version 3", 2, {"'3' is not 4.1 or 2.2"}},
      // Input files: exactly one.
      {"line", 2, {"no input file given"}},
      {"straight " + g + " " + g, 2, {"expected one input file, found 2 arguments"}},
      {"spline --size 1", 2, {"no input file given"}},
      {"line " + g + " -o out.txt", 2, {"out.txt: unknown output format"}},
      // Input errors name the file and what was found.
      {"line " + data("one_point.csv") + " --size 1",
       1,
       {"one_point.csv: 1 point read, at least 2 needed"}},
      {"straight " + data("one_point.csv") + " --elements 3", 1, {"1 point read, at least 2"}},
      {"spline " + data("one_point.csv") + " --size 1", 1, {"1 point read, at least 2"}},
      {"line " + data("far_apart.csv") + " --size 1",
       1,
       {"far_apart.csv:2-3: the squared distance between these two points overflows",
        "coordinates up to 2e+160"}},
      {"spline " + data("far_apart.csv") + " --size 1", 1, {"squared distance", "overflows"}},
      {"straight " + data("far_apart.csv") + " --size 1", 1, {"squared distance", "overflows"}},
      // A spline tolerance below what the coordinates resolve, and what to
      // change.
      {"spline " + data("spline_points.txt") + " --chordal-error 1e-300",
       1,
       {"mesh_curve rejected --chordal-error: must be >= 0 and not below what the coordinates "
        "resolve",
        "--chordal-error 1e-300 was given"}},
      // Runaway runs are refused before meshing, with the estimate.
      {"line " + g + " --size 1e-7",
       1,
       {"about 2e+07 elements estimated (the size-measured length of", "graded.csv",
        "more than --max-elements 10000000"}},
      {"line " + g + " --size 0.01 --max-elements 100",
       1,
       {"about 200 elements estimated", "more than --max-elements 100"}},
      {"straight " + g + " --size 1e-7", 1, {"about 2e+07 elements estimated"}},
      {"extrude --from 0,0 --translate 1,0 --sizes 1e-8", 1, {"about 1e+08 elements estimated"}},
      {"extrude --from 0,0 --translate 1,0 --elements 20000000",
       1,
       {"about 2e+07 elements estimated (--elements)"}},
      {"line " + g + " --size 0.01 --max-elements 300 -q -o " + out, 0, {}},
  });
}

TEST(Cli, ReadsStandardInputByteOrderMarksAndGeographicHeaders) {
  std::string const g = data("graded.csv");
  check_cases({
      // '-' is standard input (for the file) and standard output (for -o).
      {"line - --size 0.5 -o - < " + g, 0, {"x,y,size,t\n0,0,0.5,0\n"}},
      {"line - --size 0.5 < " + data("one_point.csv"), 1, {"stdin: 1 point read"}},
      {"line " + data("bom_lon_lat.csv") + " --size 0.1 -q", 0, {"x,y,size,t\n10.5,59.9,0.1,0\n"}},
  });
  // The summary goes to standard error when standard output carries the CSV.
  ::Run const csv = run("line " + g + " --size 0.5 -o - -o " + temp("both.msh"), "", true);
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.output.rfind("x,y,size,t\n", 0), 0u) << csv.output;
  EXPECT_EQ(csv.output.find("line: "), std::string::npos) << csv.output;
}

// The estimate printed before meshing against the count the library gives,
// on inputs where the passes change little: sizes graded along straight
// segments, a circle, a straight run.
TEST(Cli, TheEstimateIsCloseToTheCountOnSmoothCurves) {
  struct Row {
    std::string args;  // the command first
  };
  Row const rows[] = {
      {"line " + data("graded.csv")},
      {"line " + data("circle.csv") + " --size 0.05"},
      {"straight " + data("graded.csv") + " --size 0.01"},
      {"spline " + data("spline_points.txt")},
      {"line " + data("helix_metrics.txt")},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.args);
    ::Run const r = run(row.args + " -o " + temp("estimate.msh"), "FILUM_PROGRESS_DELAY=0 ");
    ASSERT_EQ(r.status, 0) << r.output;
    // "...: [0.0 s] meshing: about E elements" and "COMMAND: N elements, ..."
    std::size_t const about = r.output.find("about ");
    std::size_t const summary =
        r.output.find("\n" + row.args.substr(0, row.args.find(' ')) + ": ");
    ASSERT_NE(about, std::string::npos) << r.output;
    ASSERT_NE(summary, std::string::npos) << r.output;
    double const estimate = std::strtod(r.output.c_str() + about + 6, nullptr);
    double const count =
        std::strtod(r.output.c_str() + r.output.find(": ", summary) + 2, nullptr);
    EXPECT_GT(count, 0) << r.output;
    EXPECT_NEAR(estimate / count, 1.0, 0.1) << r.output;
  }
}

TEST(Cli, LongRunsShowProgressUnlessQuiet) {
  std::string const g = data("graded.csv"), msh = temp("progress.msh");
  // A zero delay shows the progress of any run.
  ::Run const shown = run("line " + g + " -o " + msh, "FILUM_PROGRESS_DELAY=0 ");
  EXPECT_EQ(shown.status, 0) << shown.output;
  EXPECT_NE(shown.output.find("filum line: ["), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("] done"), std::string::npos) << shown.output;
  ::Run const quiet = run("line " + g + " -q -o " + msh, "FILUM_PROGRESS_DELAY=0 ");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output, "");
  // Short runs print no progress by default.
  EXPECT_EQ(run("line " + g + " -o " + msh).output.find("filum line: ["), std::string::npos);
}

}  // namespace

TEST(Cli, StraightSegmentUnderALaw) {
  std::string const out = temp("law.csv");
  std::string const seg = "straight --from 0,0 --to 1,0 ";
  check_cases({
      {seg + "--first-size 0.001 --growth 1.2 -o " + out, 0,
       {"law: 30 elements, ratio 1.191685429, first 0.001, last 0.1616915205"}},
      {seg + "--first-size 0.001 --growth 1.2 --max-size 0.05 -o " + out, 0, {"law: "}},
      {seg + "--first-size 0.001 --elements 20 -o " + out, 0, {"law: 20 elements"}},
      {seg + "--tanh 0.001,0.01 --elements 40 -o " + out, 0,
       {"law: 40 elements", "first 0.001", "last 0.01"}},
      {"straight --from 0,0,0 --to 0,0,2 --bump 0.2 --elements 12 -o " + out, 0, {"law: 12"}},
      {seg + "--cosine --elements 8 -o " + out, 0, {"law: 8 elements"}},
      {seg + "--size 0.3 -o " + out, 0, {"law: 3 elements"}},
  });
  // The CSV holds the segment's nodes, one per line after the header.
  ASSERT_EQ(run(seg + "--cosine --elements 8 -o " + out).status, 0);
  std::string const csv = slurp(out);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 10);
}

TEST(Cli, StraightLawNamesTheRejectedOption) {
  std::string const out = temp("rejected_law.csv");
  std::remove(out.c_str());
  std::string const seg = "straight --from 0,0 --to 1,0 ";
  check_cases({
      {seg + "--first-size 2 --growth 1.2 -o " + out, 1, {"--first-size"}},
      {seg + "--first-size nan --growth 1.2 -o " + out, 2, {"--first-size"}},
      {seg + "--first-size 0.01 --growth 0.5 -o " + out, 1, {"--growth"}},
      {seg + "--first-size 0.01 --growth 0 -o " + out, 1, {"--growth"}},
      {seg + "--first-size 0.01 -o " + out, 1, {"--growth"}},
      {seg + "--first-size 0.01 --growth 1.2 --max-size 0.001 -o " + out, 1, {"--max-size"}},
      {seg + "--first-size 0.01 --growth 1.2 --elements 4 -o " + out, 1, {"--elements"}},
      {seg + "--tanh 0.6,0.5 -o " + out, 1, {"--tanh"}},
      {seg + "--tanh 0.1,0.1 --elements 2 -o " + out, 1, {"--elements"}},
      {seg + "--bump 0 --elements 4 -o " + out, 1, {"--bump"}},
      {seg + "--bump 0.5 -o " + out, 2, {"--bump needs --elements"}},
      {seg + "--cosine --elements 0 -o " + out, 2, {"--elements"}},
      {seg + "--cosine --tanh 0.1,0.1 -o " + out, 2, {"give one law"}},
      {seg + "--max-size 0.1 --elements 3 -o " + out, 2, {"--max-size"}},
      {"straight --from 0,0 --to 0,0 --cosine --elements 3 -o " + out, 1, {"--to"}},
      {"straight --from 0,0 --cosine --elements 3 -o " + out, 2, {"--to"}},
      {"straight --from 0,0 --to 1,0,0 --cosine --elements 3 -o " + out, 2, {"--to"}},
  });
  EXPECT_FALSE(std::ifstream(out).good()) << "a rejected run wrote " << out;
}

TEST(Cli, NurbsMeshesTheTrueCurveAndNamesWhatItRejects) {
  std::string const msh = temp("nurbs.msh");
  check_cases({
      {"nurbs --help", 0, {"usage: filum nurbs", "--chordal-error", "--angular-error", "--size"}},
      {"nurbs " + data("nurbs_circle.json") + " --chordal-error 1e-3 -o " + msh,
       0,
       {"closed, report:", "deviation 0.000", "wrote"}},
      {"nurbs " + data("nurbs_circle.json") + " --size 0.1", 0, {"report: 63 elements"}},
      {"nurbs " + data("nurbs_bad_knots.json") + " --size 0.1",
       1,
       {"nurbs_bad_knots.json: knots:"}},
      {"nurbs " + data("nurbs_broken.json") + " --size 0.1", 1, {"nurbs_broken.json:3:"}},
      {"nurbs " + data("nurbs_circle.json") + " --size 0", 2, {"--size"}},
      {"nurbs", 2, {"no input file"}},
  });
  // One node per circle point, none repeated at the seam, all on the circle.
  std::string const text = slurp(msh);
  EXPECT_NE(text.find("$Nodes"), std::string::npos);
  std::remove(msh.c_str());

  // Breaks of the file are nodes, each once; breaks outside the domain are
  // named with it.
  std::string const json = temp("breaks.json"), bad = temp("bad_breaks.json"),
                    csv = temp("breaks.csv");
  std::ofstream(json) << R"({"degree": 2, "knots": [0, 0, 0, 1, 1, 1],
    "control_points": [[0, 0], [1, 1], [2, 0]], "breaks": [0.125, 0.6]})";
  std::ofstream(bad) << R"({"degree": 2, "knots": [0, 0, 0, 1, 1, 1],
    "control_points": [[0, 0], [1, 1], [2, 0]], "breaks": [0.6, 1.5]})";
  check_cases({
      {"nurbs " + json + " --size 0.3 -o " + csv, 0, {"wrote"}},
      {"nurbs " + bad + " --size 0.3", 1, {"bad_breaks.json: breaks:", "(0, 1)"}},
  });
  std::string const rows = slurp(csv);
  EXPECT_EQ(rows.rfind("x,y,size,t\n", 0), 0u) << rows;
  for (char const* t : {",0.125\n", ",0.6\n"}) {
    std::size_t const at = rows.find(t);
    EXPECT_NE(at, std::string::npos) << t;
    EXPECT_EQ(rows.find(t, at + 1), std::string::npos) << t;
  }
  for (std::string const& f : {json, bad, csv}) std::remove(f.c_str());
}

// The curve commands' rejections from the curve front end and its laws:
// each names the option as it is spelt, or the file and line, exits 1 (2
// for a command line that cannot work) and writes nothing.
TEST(Cli, CurveCommandsNameTheRejectedOptionOrLine) {
  std::string const out = temp("rejected_curve.csv");
  std::remove(out.c_str());
  std::string const g = data("graded.csv"), o = " -o " + out;
  check_cases({
      {"line " + data("bad_size.csv") + o, 1,
       {"mesh_curve rejected the size column", "bad_size.csv:3: size -0.5"}},
      {"spline " + data("bad_metric.txt") + " --c2" + o, 1,
       {"mesh_curve rejected the metric columns", "bad_metric.txt:3:"}},
      {"spline " + data("bad_size.csv") + " --background-size 1 --gradation 0.1" + o, 1,
       {"mesh_curve rejected --background-size", "bad_size.csv:3: size -0.5"}},
      {"spline " + data("bad_metric.txt") + " --background-size 1 --gradation 0.1" + o, 1,
       {"mesh_curve rejected --background-size", "bad_metric.txt:3:"}},
      {"spline " + data("coincident.csv") + o, 1,
       {"mesh_curve rejected POINTS", "coincident.csv (2 points read)"}},
      {"line " + data("spline_points.txt") + " --chordal-error 1e-300" + o, 1,
       {"mesh_curve rejected --chordal-error", "1e-300 was given"}},
      // Laws along the curve: their fields are judged on its length (2 here).
      {"line " + g + " --first-size 5 --growth 1.2" + o, 1,
       {"mesh_curve rejected --first-size", "below the length", "--first-size 5 was given"}},
      {"spline " + g + " --first-size 0.01 --growth 0.5" + o, 1,
       {"mesh_curve rejected --growth"}},
      {"line " + g + " --first-size 0.01 --growth 1.2 --max-size 0.001" + o, 1,
       {"mesh_curve rejected --max-size"}},
      {"line " + g + " --tanh 1.5,1" + o, 1, {"mesh_curve rejected --tanh"}},
      {"line " + g + " --tanh 0.1,0.1 --elements 2" + o, 1, {"mesh_curve rejected --elements"}},
      {"spline " + g + " --bump 0 --elements 4" + o, 1, {"mesh_curve rejected --bump"}},
      {"line " + g + " --first-size 0.01 --growth 1.2 --elements 4" + o, 1,
       {"mesh_curve rejected --elements"}},
      // A law places every node itself: size options with it are refused
      // before any work.
      {"line " + g + " --first-size 0.01 --growth 1.2 --chordal-error 0.1" + o, 2,
       {"--chordal-error sets sizes", "give one or the other"}},
      {"spline " + g + " --cosine --elements 4 --size 0.1" + o, 2, {"--size sets sizes"}},
      {"line " + g + " --cosine --elements 4 --max-size 0.1" + o, 2, {"--max-size"}},
      {"line " + g + " --bump 0.5" + o, 2, {"--bump needs --elements"}},
      {"line " + g + " --growth 1.2" + o, 2, {"--growth applies with --first-size"}},
      {"line " + g + " --cosine --tanh 0.1,0.1" + o, 2, {"give one law"}},
      // Runaway laws are refused before meshing, on curves and segments.
      {"line " + g + " --elements 20000000" + o, 1,
       {"about 2e+07 elements estimated (the law on the polyline of", "--max-elements"}},
      {"spline " + g + " --first-size 1e-9 --growth 1.0000001" + o, 1,
       {"elements estimated (the law on the polyline of"}},
      {"straight --from 0,0 --to 1,0 --first-size 1e-9 --growth 1.0000001" + o, 1,
       {"elements estimated (the law on the segment)", "--max-elements 10000000"}},
      {"straight --from 0,0 --to 1,0 --cosine --elements 300 --max-elements 200" + o, 1,
       {"about 300 elements estimated"}},
  });
  EXPECT_FALSE(std::ifstream(out).good()) << "a rejected run wrote " << out;
}

// The nodes written by a curve command as (x, y) pairs, in order.
static std::vector<std::array<double, 2>> csv_nodes(std::string const& path) {
  std::vector<std::array<double, 2>> nodes;
  std::istringstream in(slurp(path));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::array<double, 2> p{};
    if (std::sscanf(line.c_str(), "%lf,%lf", &p[0], &p[1]) == 2) nodes.push_back(p);
  }
  return nodes;
}

// A law along a straight run of unevenly spaced points, as a polyline and
// as a spline: the cells measured on the written nodes are the law's
// (first cell, constant ratio not above the bound, cells filling the
// length), whatever the points between.
TEST(Cli, LineAndSplineUnderALawPlaceTheLawsCells) {
  std::string const points = temp("run.csv"), out = temp("law_run.csv");
  std::ofstream(points) << "x,y\n0,0\n0.13,0\n0.5,0\n0.61,0\n1,0\n";
  for (char const* command : {"line", "spline"}) {
    SCOPED_TRACE(command);
    ::Run const r = run(std::string(command) + " " + points +
                        " --first-size 0.001 --growth 1.2 -o " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("law: 30 elements"), std::string::npos) << r.output;
    auto const nodes = csv_nodes(out);
    ASSERT_EQ(nodes.size(), 31u);
    double sum = 0, ratio = 0;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
      double const cell = std::hypot(nodes[k][0] - nodes[k - 1][0], nodes[k][1] - nodes[k - 1][1]);
      if (k == 1) {
        EXPECT_NEAR(cell, 0.001, 1e-12);
      }
      if (k >= 2) {
        double const previous =
            std::hypot(nodes[k - 1][0] - nodes[k - 2][0], nodes[k - 1][1] - nodes[k - 2][1]);
        if (k == 2) ratio = cell / previous;
        EXPECT_NEAR(cell / previous, ratio, 1e-9);
      }
      sum += cell;
    }
    EXPECT_LE(ratio, 1.2);
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  // --elements alone spreads equal elements along the curve; --max-size
  // caps a geometric law's cells.
  check_cases({
      {"line " + data("circle.csv") + " --elements 8 -o " + out, 0,
       {"law: 8 elements, ratio 1,"}},
      {"line " + points + " --first-size 0.01 --growth 1.2 --max-size 0.05 -o " + out, 0,
       {"law: 25 elements", "last 0.0497"}},
      {"spline " + data("circle.csv") + " --cosine --elements 12 -o " + out, 0,
       {"report: 12 elements", "law: 12 elements"}},
  });
}

// --background-size through the curve front end: the size of every node is
// the background size lowered near the points by the gradation, measured on
// the written nodes against the points' sizes by straight distances, with a
// background below one point's size (which leaves it as it is) and above
// the others'. Node sizes are read off the sampled field, which lies a
// little below the field's cones between samples, never above them.
TEST(Cli, SplineBackgroundSizeGrowsFromThePointsSizes) {
  std::string const out = temp("background.csv");
  double const background = 0.2, g = 0.5;
  ::Run const r =
      run("spline " + data("graded.csv") + " --background-size 0.2 --gradation 0.5 -o " + out);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("report: "), std::string::npos) << r.output;
  double const points[3][3] = {{0, 0, 0.1}, {1, 0, 0.3}, {1, 1, 0.1}};
  std::istringstream in(slurp(out));
  std::string line;
  std::getline(in, line);
  std::size_t nodes = 0;
  while (std::getline(in, line)) {
    double x = 0, y = 0, h = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &x, &y, &h), 3) << line;
    double want = background;
    for (auto const& p : points) want = std::min(want, p[2] + g * std::hypot(x - p[0], y - p[1]));
    EXPECT_LE(h, want * (1 + 1e-12)) << line;
    EXPECT_GE(h, 0.99 * want) << line;
    ++nodes;
  }
  EXPECT_GT(nodes, 3u);
}
