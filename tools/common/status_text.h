// Words for the negative statuses of the library's calls that the tools use:
// which argument was rejected and why.
#pragma once

#include <string>

namespace filum_tool {

/// The library overloads whose statuses can be described, one per
/// FILUM_TOOL_FORM row of the status table (which gives each one's
/// parameters).
enum class Call {
#define FILUM_TOOL_FORM(call, function, form, parameters) call,
#include "status_table.def"
};

/// The exported function's name, such as "mesh_line".
char const* function_name(Call call);

/// The rejected argument's name for `status` (such as "sizes"), or "" when
/// the status names no argument of `call`.
std::string rejected_argument(Call call, int status);

/// One sentence for a status: "mesh_line rejected argument 3 (sizes): fewer
/// sizes than nodes, or a size that is not positive and finite", "... ran out
/// of memory", or "... returned the unexpected status -N". Empty for 0.
std::string describe_status(Call call, int status);

/// The option or input that a status of mesh_curve, or of a distribution
/// law's field, rejects, as the command line spells it ("--chordal-error",
/// "the size column"); "" when the status table has no command-line words
/// for it.
std::string curve_status_option(int status);

/// One sentence for such a status: "mesh_curve rejected --chordal-error:
/// must be >= 0 and not below ...", "... could not get storage ...", or
/// "... returned the unexpected status -N". Empty for 0.
std::string describe_curve_status(int status);

/// The problem alone, "" when the table has no command-line words for it.
std::string curve_status_problem(int status);

}  // namespace filum_tool
