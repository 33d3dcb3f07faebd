// The filum command run end to end on the files of tests/data.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

Run run(std::string const& args) {
  std::string const command = std::string(FILUM_CLI) + " " + args + " 2>&1";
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
      {"extrude --from 0,0 --translate 1,0 --elements 2", 0, {"x,y\n0,0\n0.5,0\n1,0\n"}},
  });
  filum_tool_test::MshSummary s;
  EXPECT_EQ(filum_tool_test::check_msh(slurp(msh), &s), "");
  EXPECT_EQ(s.elements, 4u);
  EXPECT_EQ(filum_tool_test::check_svg(slurp(svg)), "");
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
      {"spline " + data("graded.csv") + " " + data("graded.csv"), 1, {"expected one input file"}},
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
       {"spline: ", "(target size 0.2 .. 0.2)", "spline departs up to"}},
      {"spline " + data("helix_metrics.txt") + " --nefs-max 20 -q", 0, {"x,y,z,size,t\n1,0,0,"}},
      {"spline " + data("bad_size.csv"),
       1,
       {"mesh_spline rejected argument 3 (sizes)",
        "bad_size.csv:3: size -0.5 is not a positive size"}},
      {"spline " + data("bad_metric.txt"),
       1,
       {"mesh_spline rejected argument 3 (metrics)",
        "bad_metric.txt:3: the metric is not positive definite"}},
      {"spline " + data("graded.csv") + " --size -1", 1, {"--size -1 is not a positive size"}},
      {"spline " + data("graded.csv") + " --nefs-min 0",
       1,
       {"mesh_spline rejected argument 5 (nefs_min)", "check --nefs-min and --nefs-max"}},
      {"spline " + data("graded.csv") + " --min-size -1",
       1,
       {"mesh_spline rejected argument 8 (min_size)", "check --min-size"}},
      {"spline " + data("graded.csv") + " --tangent-ends",
       1,
       {"mesh_spline rejected argument 2 (indices)", "fewer than 4 chain entries"}},
  });
  EXPECT_EQ(filum_tool_test::check_svg(slurp(svg)), "");
}

TEST(Cli, LineMeshesFilesAndWritesEveryFormat) {
  std::string const msh = temp("circle.msh"), csv = temp("graded.csv"), svg = temp("helix.svg");
  check_cases({
      {"line " + data("circle.csv") + " --size 0.3 --chordal-error 0.01 -o " + msh,
       0,
       {"line: ", " elements", "(target size 0.3 .. 0.3)", "wrote " + msh}},
      {"line " + data("graded.csv") + " -o " + csv, 0, {"(target size 0.1 .. 0.2652)"}},
      {"line " + data("helix_metrics.txt") + " --nefs-max 20 -o " + svg,
       0,
       {"line: 20 elements, 21 nodes"}},
      {"line " + data("graded.csv") + " --even -q -o " + csv, 0, {}},
  });
  filum_tool_test::MshSummary s;
  EXPECT_EQ(filum_tool_test::check_msh(slurp(msh), &s), "");
  EXPECT_EQ(s.nodes, s.elements + 1);
  EXPECT_EQ(filum_tool_test::check_svg(slurp(svg)), "");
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
       {"mesh_line rejected argument 3 (sizes)",
        "bad_size.csv:3: size -0.5 is not a positive size"}},
      {"line " + data("coincident.csv"),
       1,
       {"mesh_line rejected argument 2 (indices)", "all nodes at one point"}},
      {"line " + data("bad_metric.txt"),
       1,
       {"mesh_line rejected argument 3 (metrics)",
        "bad_metric.txt:3: the metric is not positive definite"}},
      {"line " + data("graded.csv") + " --nefs-min 0",
       1,
       {"mesh_line rejected argument 5 (nefs_min)", "check --nefs-min and --nefs-max"}},
      {"line " + data("graded.csv") + " --nefs-min 5 --nefs-max 4", 1, {"argument 5 (nefs_min)"}},
      {"line " + data("graded.csv") + " --size 0", 1, {"--size 0 is not a positive size"}},
      {"line " + data("circle.csv"), 1, {"circle.csv: no sizes"}},
  });
}

TEST(Cli, StraightKeepsEveryPoint) {
  std::string const csv = temp("straight.csv");
  check_cases({
      {"straight " + data("graded.csv") + " -o " + csv, 0, {"straight: "}},
      {"straight " + data("graded.csv") + " --elements 4 -q", 0, {"x,y\n0,0\n"}},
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
  // The corner point (1, 0) of the input is a node of the straight mesh.
  EXPECT_NE(slurp(csv).find("\n1,0\n"), std::string::npos) << slurp(csv);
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
