// The curves of a network as the command-line tools read them: each curve
// with the group it belongs to (an input file or a GeoJSON feature) and, for
// the rings of a polygon, whether it bounds the polygon or a hole in it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace filum_tool {

/// What a curve bounds.
enum class CurveRole { line, outer, hole };

/// One curve of a network.
struct NetworkCurve {
  std::vector<double> points;  ///< dim values per point; a ring's first point is not repeated
  bool closed = false;
  std::size_t group = 0;       ///< index into NetworkInput::groups
  CurveRole role = CurveRole::line;
  std::size_t polygon = 0;     ///< rings of one polygon share it; unique over the input
  std::string origin;          ///< where it was read, for messages ("FILE /features/2/...")
};

/// The curves of one or more inputs and the names of their groups.
struct NetworkInput {
  int dim = 0;  ///< 2 or 3, the same for every curve
  std::vector<NetworkCurve> curves;
  std::vector<std::string> groups;
  std::size_t polygons = 0;  ///< polygon ids handed out so far
};

}  // namespace filum_tool
