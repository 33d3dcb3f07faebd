// Shared steps of the subcommands: reading the input, building the
// library's containers, explaining failures and writing the outputs.
#pragma once

#include <filum.h>
#include <filum_curves.h>

#include <string>
#include <vector>

#include "estimate.h"
#include "line_mesh.h"
#include "options.h"
#include "point_file.h"
#include "progress.h"
#include "status_text.h"

namespace filum_cli {

/// Exit statuses of the tool.
enum Exit { exit_ok = 0, exit_failure = 1, exit_usage = 2 };

/// A subcommand's description: its options and help text.
struct Command {
  char const* name;
  char const* synopsis;     ///< "filum line [options] POINTS"
  char const* summary;      ///< one line for the command list
  char const* description;  ///< paragraphs printed by --help before the options
  std::vector<OptionSpec> options;
};

/// Options shared by the subcommands that read a point file.
std::vector<OptionSpec> input_options();
/// The guard against runaway runs: --max-elements.
std::vector<OptionSpec> limit_options();
/// Options that write the result.
std::vector<OptionSpec> output_options();
/// The groups' options one after the other.
std::vector<OptionSpec> join_options(std::vector<std::vector<OptionSpec>> const& groups);

/// Prints "filum NAME: message" to standard error and returns exit_failure.
int fail(char const* command, std::string const& message);
/// Prints the usage error and a pointer to --help; returns exit_usage.
int usage_error(char const* command, std::string const& message);

/// The input file, read according to --columns.
struct Input {
  std::string path;
  filum_tool::PointTable table;
};

/// The command-line checks of the commands that read a point file: exactly
/// one input file, known --columns and known output formats. False with a
/// usage message otherwise.
bool check_file_command(Arguments const& args, std::string& error);

/// Reads the single positional argument as a point file ('-': standard
/// input).
bool load_input(Arguments const& args, Input& input, std::string& error);

/// False with "FILE: N points read, at least LEAST needed[ WHY]" when the
/// input has fewer than `least` points.
bool enough_points(Input const& input, std::size_t least, std::string const& why,
                   std::string& error);

/// The coordinates of the table's points as a dim x count matrix.
tavix::dense2D<double> positions(filum_tool::PointTable const& table);
/// Sizes per point: --size when given, else the size column. False with a
/// message when neither is there.
bool node_sizes(Arguments const& args, Input const& input, tavix::dense1D<double, 8>& sizes,
                std::string& error);
/// The metric columns as a (3 or 6) x count matrix.
tavix::dense2D<double> node_metrics(filum_tool::PointTable const& table);

/// A chain of nodes of `pos` as a mesh; sizes may be empty.
filum_tool::LineMesh chain_mesh(tavix::dense2D<double> const& pos,
                                tavix::dense1D<unsigned int, 8> const& chain,
                                std::vector<double> sizes = {}, std::vector<double> params = {});
/// Copies metric columns (3 or 6 rows, one per node) into the mesh.
void set_metrics(filum_tool::LineMesh& mesh, tavix::dense2D<double> const& metrics);
/// True when the packed metric (3 or 6 values) is positive definite.
bool positive_definite(double const* m, int width);
/// At each node of a chain mesh, the size that a packed metric (3 or 6 rows)
/// asks for along the chain's local direction.
std::vector<double> sizes_along_chain(filum_tool::LineMesh const& mesh,
                                      tavix::dense2D<double> const& metrics);

/// The library's status in words, followed by where in the user's input the
/// rejected argument came from (a file line or an option).
std::string explain_status(filum_tool::Call call, int status, Input const* input,
                           Arguments const& args);

/// A rejection by the curve front end (mesh_curve) in the words every curve
/// command shares: the option or input that held the value and the problem,
/// followed by where it came from (the file line of a bad size or metric,
/// the points read, the option's value).
std::string explain_curve_status(int status, Input const* input, Arguments const& args);

/// True when an -o file is an SVG picture.
bool wants_picture(Arguments const& args);
/// Checks that every -o file has a known extension and that --msh-version
/// is 4.1 or 2.2 with a .msh output, before any work.
bool check_output_names(Arguments const& args, std::string& error);

/// Writes every -o file ('-' or no -o: CSV to standard output) and prints a
/// summary, followed by `note` when not empty, unless --quiet (on standard
/// error when standard output carries the CSV). Returns an exit status.
/// A closed chain is written with its seam node once.
int write_outputs(char const* command, Arguments const& args, filum_tool::LineMesh& mesh,
                  filum_tool::PictureInfo const& info, Progress& progress,
                  std::string const& note = "");

/// Reads --nefs-min, --nefs-max, --even, --chordal-error and --min-size.
struct CountOptions {
  bool force_even = false;
  unsigned int nefs_min = 1;
  unsigned int nefs_max = 4294967295u;
  double chordal_error = 0.0;
  double min_size = 0.0;
};
/// False with a usage message when --nefs-min exceeds --nefs-max.
bool read_count_options(Arguments const& args, CountOptions& options, std::string& error);
std::vector<OptionSpec> count_options();

/// The refusal of a runaway run: --max-elements (default 10^7) against the
/// estimated count, which `overflow`, when not empty, says cannot be had.
/// Returns true to go on; else prints the message and sets `exit` to 1.
bool within_limit(char const* command, Arguments const& args, double estimate,
                  std::string const& overflow, std::string const& what, int& exit);
/// The estimate of the input's polyline under the sizes (or, with
/// `metrics`, the table's metric columns); without either, its overflow
/// check only.
CountEstimate estimate_input(Input const& input, tavix::dense1D<double, 8> const& sizes,
                             bool metrics);
/// The element count that a line or spline gets from `e` within the
/// --nefs-min and --nefs-max bounds.
double bounded_count(CountEstimate const& e, CountOptions const& o);

/// Parameters from 0 to 1 by chord length along a chain mesh, for the calls
/// that return none.
void chord_params(filum_tool::LineMesh& mesh);

/// The options of the curve front end shared by line and spline: --open,
/// --feature-angle, --angular-error, --max-size.
std::vector<OptionSpec> curve_options();
/// The report of a curve mesh as every curve command prints it: elements,
/// deviation, turning, size ratio, neighbour ratio and, in 2D, crossings.
std::string curve_report_text(tavix::filum::curve_report const& r, bool closed);
/// The options of a distribution law shared by the law commands:
/// --first-size, --growth, --tanh, --bump, --cosine, each needing `needs`
/// (nullptr: nothing). --elements and --max-size are the commands' own.
std::vector<OptionSpec> law_options(char const* needs);
/// The law the options describe. For a segment no law option is the
/// uniform law of --elements or --size (one of them needed); for a curve
/// --elements alone is the uniform law and no law option leaves the kind
/// `sizes`. False with a usage message when the options name several laws,
/// or an option another law owns.
bool read_law(Arguments const& args, bool segment, tavix::filum::distribution_law& law,
              std::string& error);
/// The law's cell count on `length` before it is solved: its count when
/// given, else the least count its sizes and ratio allow (for tanh a lower
/// bound); 0 when a field is not usable, which the library then reports.
double law_count(double length, tavix::filum::distribution_law const& law);
/// "--OPTION: problem" for a law field's status, "" for other statuses.
std::string law_status_text(int status);
/// "law: N elements, ratio R, first H0, last H1", what a law solved to.
std::string law_report_note(tavix::filum::law_report const& r);

/// Meshes the input as a curve of `kind` with mesh_curve and writes it:
/// under the sizes or metrics of the points (with --background-size, that
/// size between them graded from theirs), or under a distribution law.
int run_curve(Command const& command, Arguments const& args, tavix::filum::curve_kind kind);

int run_line(Command const& command, Arguments const& args);
int run_spline(Command const& command, Arguments const& args);
int run_straight(Command const& command, Arguments const& args);
/// filum straight --from P --to Q: one segment under a distribution law.
int run_straight_law(Command const& command, Arguments const& args);
int run_extrude(Command const& command, Arguments const& args);
int run_nurbs(Command const& command, Arguments const& args);
int run_domain(Command const& command, Arguments const& args);

Command line_command();
Command spline_command();
Command straight_command();
Command extrude_command();
Command nurbs_command();
Command domain_command();

}  // namespace filum_cli
