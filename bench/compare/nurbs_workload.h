// W5: NURBS curves under a chordal tolerance (nurbs_workload.cpp).
#pragma once

#include <string>
#include <vector>

namespace filum_compare {

/// Runs and reports the curves of W5 whose names ("W5-cubic", "W5-circle",
/// "W5-helix") are in `only`, or whose prefix "W5" is, or all when `only`
/// is empty. `quick`: one timed run per variant.
void run_nurbs_workloads(std::vector<std::string> const& only, bool quick);

}  // namespace filum_compare
