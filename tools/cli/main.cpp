// filum: a command-line mesher on the library's line, spline, straight and
// extrusion calls.
#include <cstring>
#include <iostream>

#include "run.h"

namespace {

using filum_cli::Command;

// This order is both the order of the printed overview and the order of lookup in main. A command
// added here also needs its own branch in run.
std::vector<Command> commands() {
  return {filum_cli::line_command(), filum_cli::spline_command(), filum_cli::straight_command(),
          filum_cli::extrude_command()};
}

void print_overview(std::ostream& out) {
  out << "usage: filum COMMAND [options] ...\n\n"
         "One-dimensional meshing from the command line. Commands:\n";
  for (Command const& c : commands()) {
    std::string name = std::string("  ") + c.name;
    // Pads to a 12-column field including the two leading spaces; resize would also cut, so a name
    // over 10 characters would lose its end.
    name.resize(12, ' ');
    out << name << c.summary << '\n';
  }
  out << "\nRun 'filum COMMAND --help' for a command's options. Outputs are written by\n"
         "extension: .msh (Gmsh MSH 4.1 or 2.2), .vtu (VTK XML), .vtk (legacy VTK\n"
         "polydata), .csv, .svg; '-' is standard input or output.\n"
         "  --version   print the library's version\n"
         "\nExit status: 0 on success, 2 for a wrong command line (found before any\n"
         "work), 1 when an input file or the library rejects the input (the message\n"
         "names the file and line, or the argument and the problem).\n";
}

void print_help(Command const& c) {
  std::cout << "usage: " << c.synopsis << "\n\n"
            << c.description << "\noptions:\n"
            << filum_cli::format_options(c.options);
}

int run(Command const& c, filum_cli::Arguments const& args) {
  std::string const name = c.name;
  if (name == "line") return filum_cli::run_line(c, args);
  if (name == "spline") return filum_cli::run_spline(c, args);
  if (name == "straight") return filum_cli::run_straight(c, args);
  // Anything not matched above runs as extrude, so a new command without a branch would silently
  // land here.
  return filum_cli::run_extrude(c, args);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    // Help that was asked for goes to standard output; the same text after a usage mistake goes to
    // standard error with the usage exit code.
    print_overview(std::cerr);
    return filum_cli::exit_usage;
  }
  std::string const first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    print_overview(std::cout);
    return filum_cli::exit_ok;
  }
  if (first == "--version") {
    std::cout << "filum " << tavix::filum::version() << '\n';
    return filum_cli::exit_ok;
  }
  // The temporary vector lives until the loop ends, so c stays valid through parsing and the run
  // itself.
  for (Command const& c : commands()) {
    if (first != c.name) continue;
    filum_cli::Arguments args;
    std::string error;
    // Parsing starts at index 2, after the program and command names.
    if (!args.parse(argc, argv, 2, c.options, error)) return filum_cli::usage_error(c.name, error);
    // Checked only after a successful parse, so a bad option next to --help is reported instead of
    // the help.
    if (args.has("help")) {
      print_help(c);
      return filum_cli::exit_ok;
    }
    return run(c, args);
  }
  std::cerr << "filum: unknown command '" << first << "'\n\n";
  print_overview(std::cerr);
  return filum_cli::exit_usage;
}
