/*
 * Turns status numbers into messages by searching constant tables. The tables are built by
 * including status_table.def repeatedly, each time with another macro defined, so that rows of one
 * kind become array entries. The public functions look up a row and either return one of its texts
 * or build a sentence from it.
 */
#include "status_text.h"

#include <cstdlib>

namespace filum_tool {
namespace {

struct StatusEntry {
  Call call;
  int status;
  char const* argument;
  char const* problem;
};

// One row per status that names an argument.
constexpr StatusEntry kEntries[] = {
#define FILUM_TOOL_STATUS(call, status, argument, reason) {Call::call, status, argument, reason},
#include "status_table.def"
};

struct CallForm {
  Call call;
  char const* function;
};

// The # operator turns the function's name into a string, so the text can't drift from the table.
constexpr CallForm kForms[] = {
#define FILUM_TOOL_FORM(call, function, form, parameters) {Call::call, #function},
#include "status_table.def"
};

struct CurveEntry {
  int status;
  char const* option;
  char const* problem;
};

// The curve front end's and the laws' statuses in the command line's words.
constexpr CurveEntry kCurveEntries[] = {
#define FILUM_TOOL_CURVE_STATUS(status, option, reason) {status, option, reason},
#include "status_table.def"
};

CurveEntry const* find_curve_entry(int status) {
  for (CurveEntry const& e : kCurveEntries)
    if (e.status == status) return &e;
  return nullptr;
}

// Both keys are needed, since a status number counts the arguments of its own call. Null means
// that no row matches.
StatusEntry const* find_entry(Call call, int status) {
  for (StatusEntry const& e : kEntries)
    if (e.call == call && e.status == status) return &e;
  return nullptr;
}

}  // namespace

char const* function_name(Call call) {
  for (CallForm const& f : kForms)
    if (f.call == call) return f.function;
  return "?";
}

std::string rejected_argument(Call call, int status) {
  StatusEntry const* e = find_entry(call, status);
  // The null test matters: without a row there is no text to build the string from.
  return e ? e->argument : "";
}

std::string describe_status(Call call, int status) {
  std::string const name = function_name(call);
  if (status == 0) return "";
  // Storage failure is tested before the lookup because it concerns no argument.
  if (status == -199)
    return name + " could not get storage (out of memory, or too many nodes for the sizes)";
  // The negated status is the argument's position, so -3 is worded as argument 3.
  if (StatusEntry const* e = find_entry(call, status))
    return name + " rejected argument " + std::to_string(std::abs(status)) + " (" + e->argument +
           "): " + e->problem;
  return name + " returned the unexpected status " + std::to_string(status);
}

std::string curve_status_option(int status) {
  CurveEntry const* e = find_curve_entry(status);
  return e ? e->option : "";
}

std::string curve_status_problem(int status) {
  CurveEntry const* e = find_curve_entry(status);
  return e ? e->problem : "";
}

std::string describe_curve_status(int status) {
  if (status == 0) return "";
  if (status == -199)
    return "mesh_curve could not get storage (out of memory, or an element count that cannot be "
           "stored)";
  // Gives the option's name and no position, since command-line users don't see the call's
  // argument list.
  if (CurveEntry const* e = find_curve_entry(status))
    return std::string("mesh_curve rejected ") + e->option + ": " + e->problem;
  return "mesh_curve returned the unexpected status " + std::to_string(status);
}

}  // namespace filum_tool
