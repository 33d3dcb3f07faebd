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

constexpr char kRows[] = "the coordinates do not have 2 or 3 rows";
constexpr char kSizes[] = "fewer sizes than nodes, or a size that is not positive and finite";
constexpr char kMetrics[] =
    "fewer metrics than nodes, a metric that is not finite and positive definite, or "
    "the wrong number of metric rows (3 in 2D, 6 in 3D)";
constexpr char kTwoNodes[] =
    "fewer than two nodes, or a node outside the coordinates or with a coordinate that "
    "is not finite";
constexpr char kTwoDistinctNodes[] =
    "fewer than two nodes, all nodes at one point (zero length), a length that overflows to "
    "infinity, or a node outside the coordinates or with a coordinate that is not finite";
constexpr char kStraightNodes[] =
    "a single node, or a node outside the coordinates or with a coordinate that is not "
    "finite";
constexpr char kSplineChain[] =
    "fewer than 4 chain entries (2 line nodes and 2 tangent controls), a node index "
    "outside the coordinates, a node with a coordinate that is not finite, or a chain too "
    "long to measure";
constexpr char kCounts[] = "nefs_min is 0 or greater than nefs_max";
constexpr char kOutMetrics[] =
    "the output already holds metrics with another row count than 3 (2D) or 6 (3D)";

// One row per status that names an argument, in the order of the tables
// that document each overload.
constexpr StatusEntry kEntries[] = {
    {Call::mesh_line_sizes_params, -1, "pos", kRows},
    {Call::mesh_line_sizes_params, -2, "indices", kTwoNodes},
    {Call::mesh_line_sizes_params, -3, "params",
     "not one parameter per node, or the parameters decrease or are not finite"},
    {Call::mesh_line_sizes_params, -4, "sizes", kSizes},
    {Call::mesh_line_sizes_params, -6, "nefs_min", kCounts},

    {Call::mesh_line_metrics_params, -1, "pos", kRows},
    {Call::mesh_line_metrics_params, -2, "indices", kTwoNodes},
    {Call::mesh_line_metrics_params, -3, "params",
     "not one parameter per node, or the parameters decrease or are not finite"},
    {Call::mesh_line_metrics_params, -4, "metrics", kMetrics},
    {Call::mesh_line_metrics_params, -6, "nefs_min", kCounts},
    {Call::mesh_line_metrics_params, -12, "out_metrics", kOutMetrics},

    {Call::mesh_line_sizes, -1, "pos", kRows},
    {Call::mesh_line_sizes, -2, "indices", kTwoDistinctNodes},
    {Call::mesh_line_sizes, -3, "sizes", kSizes},
    {Call::mesh_line_sizes, -5, "nefs_min", kCounts},

    {Call::mesh_line_metrics, -1, "pos", kRows},
    {Call::mesh_line_metrics, -2, "indices", kTwoDistinctNodes},
    {Call::mesh_line_metrics, -3, "metrics", kMetrics},
    {Call::mesh_line_metrics, -5, "nefs_min", kCounts},
    {Call::mesh_line_metrics, -11, "out_metrics", kOutMetrics},

    {Call::mesh_straight_metrics, -1, "pos", kRows},
    {Call::mesh_straight_metrics, -2, "indices", kStraightNodes},
    {Call::mesh_straight_metrics, -3, "metrics", kMetrics},

    {Call::mesh_straight_sizes, -1, "pos", kRows},
    {Call::mesh_straight_sizes, -2, "indices", kStraightNodes},
    {Call::mesh_straight_sizes, -3, "sizes", kSizes},

    {Call::mesh_straight_count, -1, "pos", kRows},
    {Call::mesh_straight_count, -2, "indices",
     "fewer than two nodes, or a node index outside the coordinates"},
    {Call::mesh_straight_count, -3, "nefs",
     "no element size follows from the count: the polyline has no finite length"},

    {Call::mesh_spline_metrics, -1, "pos", kRows},
    {Call::mesh_spline_metrics, -2, "indices", kSplineChain},
    {Call::mesh_spline_metrics, -3, "metrics",
     "fewer metrics than chain entries, a metric that is not finite and positive "
     "definite, or the wrong number of metric rows (3 in 2D, 6 in 3D)"},
    {Call::mesh_spline_metrics, -5, "nefs_min", kCounts},
    {Call::mesh_spline_metrics, -8, "min_size", "the least size is negative or not a number"},
    {Call::mesh_spline_metrics, -13, "out_metrics", kOutMetrics},

    {Call::mesh_spline_sizes, -1, "pos", kRows},
    {Call::mesh_spline_sizes, -2, "indices", kSplineChain},
    {Call::mesh_spline_sizes, -3, "sizes",
     "fewer sizes than chain entries, or a size that is not positive and finite"},
    {Call::mesh_spline_sizes, -5, "nefs_min", kCounts},
    {Call::mesh_spline_sizes, -8, "min_size", "the least size is negative or not a number"},

    {Call::extrude_translate_count, -1, "pos", "holds points of another dimension"},
    {Call::extrude_translate_sizes, -1, "pos", "holds points of another dimension"},
    {Call::extrude_translate_sizes, -3, "V",
     "the translation vector has zero length (or is not a number), so no count follows from the "
     "sizes"},
    {Call::extrude_translate_sizes, -4, "h0", "the start size is not a positive finite number"},
    {Call::extrude_translate_sizes, -5, "h1", "the end size is not a positive finite number"},

    {Call::extrude_rotate_count_2d, -1, "pos", "holds points of another dimension"},
    {Call::extrude_rotate_sizes_2d, -1, "pos", "holds points of another dimension"},
    {Call::extrude_rotate_sizes_2d, -3, "C",
     "the arc has zero length (or is not a number): the start point is the centre, or the "
     "angle is 0"},
    {Call::extrude_rotate_sizes_2d, -5, "h0", "the start size is not a positive finite number"},
    {Call::extrude_rotate_sizes_2d, -6, "h1", "the end size is not a positive finite number"},
    {Call::extrude_rotate_count_3d, -1, "pos", "holds points of another dimension"},
    {Call::extrude_rotate_sizes_3d, -1, "pos", "holds points of another dimension"},
    {Call::extrude_rotate_sizes_3d, -3, "C",
     "the arc has zero length (or is not a number): the start point is on the axis, or the "
     "rotation is 0"},
    {Call::extrude_rotate_sizes_3d, -5, "h0", "the start size is not a positive finite number"},
    {Call::extrude_rotate_sizes_3d, -6, "h1", "the end size is not a positive finite number"},

    {Call::metrics_gen_aniso3d, -1, "pos", "has fewer than 3 rows"},
    {Call::metrics_gen_aniso3d, -2, "connectE2",
     "does not have 2 rows, or names a node outside the coordinates"},
    {Call::metrics_gen_aniso3d, -4, "metrics",
     "already holds columns with another row count than 6"},
};

StatusEntry const* find_entry(Call call, int status) {
  for (StatusEntry const& e : kEntries)
    if (e.call == call && e.status == status) return &e;
  return nullptr;
}

}  // namespace

char const* function_name(Call call) {
  switch (call) {
    case Call::mesh_line_sizes_params:
    case Call::mesh_line_metrics_params:
    case Call::mesh_line_sizes:
    case Call::mesh_line_metrics:
      return "mesh_line";
    case Call::mesh_straight_metrics:
    case Call::mesh_straight_sizes:
    case Call::mesh_straight_count:
      return "mesh_straight";
    case Call::mesh_spline_metrics:
    case Call::mesh_spline_sizes:
      return "mesh_spline";
    case Call::extrude_translate_count:
    case Call::extrude_translate_sizes:
      return "extrude_translate";
    case Call::extrude_rotate_count_2d:
    case Call::extrude_rotate_sizes_2d:
    case Call::extrude_rotate_count_3d:
    case Call::extrude_rotate_sizes_3d:
      return "extrude_rotate";
    case Call::metrics_gen_aniso3d:
      return "metrics_gen_aniso3d";
  }
  return "?";
}

std::string rejected_argument(Call call, int status) {
  StatusEntry const* e = find_entry(call, status);
  return e ? e->argument : "";
}

std::string describe_status(Call call, int status) {
  std::string const name = function_name(call);
  if (status == 0) return "";
  if (status == -199)
    return name + " could not get storage (out of memory, or too many nodes for the sizes)";
  if (StatusEntry const* e = find_entry(call, status))
    return name + " rejected argument " + std::to_string(std::abs(status)) + " (" + e->argument +
           "): " + e->problem;
  return name + " returned the unexpected status " + std::to_string(status);
}

}  // namespace filum_tool
