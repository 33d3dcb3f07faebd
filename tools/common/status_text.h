// Words for the negative statuses of the library's calls that the tools use:
// which argument was rejected and why.
#pragma once

#include <string>

namespace filum_tool {

/// The library overloads whose statuses can be described.
enum class Call {
  mesh_line_sizes_params,    ///< mesh_line(pos, indices, params, sizes, ...)
  mesh_line_metrics_params,  ///< mesh_line(pos, indices, params, metrics, ...)
  mesh_line_sizes,           ///< mesh_line(pos, indices, sizes, ...)
  mesh_line_metrics,         ///< mesh_line(pos, indices, metrics, ...)
  mesh_straight_metrics,     ///< mesh_straight(pos, indices, metrics, force_even, out)
  mesh_straight_sizes,       ///< mesh_straight(pos, indices, sizes, force_even, out)
  mesh_straight_count,       ///< mesh_straight(pos, indices, nefs, force_even, out)
  mesh_spline_metrics,       ///< mesh_spline(pos, indices, metrics, ...)
  mesh_spline_sizes,         ///< mesh_spline(pos, indices, sizes, ...)
  extrude_translate_count,   ///< extrude_translate(pos, P0, V, nefs, indices)
  extrude_translate_sizes,   ///< extrude_translate(pos, P0, V, h0, h1, force_even, indices)
  extrude_rotate_count_2d,   ///< extrude_rotate(pos, P0, C, angle, nefs, indices)
  extrude_rotate_sizes_2d,   ///< extrude_rotate(pos, P0, C, angle, h0, h1, force_even, indices)
  extrude_rotate_count_3d,   ///< extrude_rotate(pos, P0, C, W, nefs, indices)
  extrude_rotate_sizes_3d,   ///< extrude_rotate(pos, P0, C, W, h0, h1, force_even, indices)
  metrics_gen_aniso3d,       ///< metrics_gen_aniso3d(pos, connectE2, normal_size[, binormal_size],
                             ///< metrics)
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

}  // namespace filum_tool
