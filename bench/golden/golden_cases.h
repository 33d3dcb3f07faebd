// The fixed calls of the golden-output check and the hash of their outputs.
#pragma once

#include <filum.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/chain.h"
#include "golden/record.h"

namespace filum_golden {

using Pos = tavix::dense2D<double>;
using Ids = tavix::dense1D<unsigned int, 8>;
using Vec = tavix::dense1D<double, 8>;
using Conn = tavix::dense2D<unsigned int>;

struct Case {
  std::string name;
  std::function<Record()> run;
};

/// Every case, in a fixed order; each family adds its own.
std::vector<Case> const& all_cases();

// Inputs shared by the cases.
Pos circle(std::size_t n, double radius = 1.0);
Pos helix(std::size_t n);
Pos sine(std::size_t n);  // y = sin(x), x in [0, 20 pi]
using filum_chain::chain;
using filum_chain::chain_edges;
/// Sizes along a line of n nodes graded smoothly between h and 5 h.
Vec graded_sizes(std::size_t n, double h);
/// Metrics of a line of n nodes: size h along the curve's tangent (the
/// chord of the neighbours), `across` h across it, in 2D or 3D.
Pos tangent_metrics(Pos const& pos, double h, double across);

void add_extrude_cases(std::vector<Case>& cases);
void add_curve_cases(std::vector<Case>& cases);
void add_line_cases(std::vector<Case>& cases);
void add_spline_cases(std::vector<Case>& cases);
void add_metric_cases(std::vector<Case>& cases);

}  // namespace filum_golden
