// Rejected extrusion calls: each row is one call with its expected status,
// run on starting coordinates of its dimension; a status other than success
// must leave `pos` and `indices` exactly as they were, and so must a call
// that appends nothing.
#pragma once

#include <gtest/gtest.h>
#include <tavix/dense.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/snapshot.h"

namespace filum_test {

using ExtrudeCall =
    std::function<int(tavix::dense2D<double>&, tavix::dense1D<unsigned int, 8>&)>;

struct ExtrudeRow {
  std::string what;
  int rows;  // dimension of the starting coordinates
  int status;
  ExtrudeCall call;
};

/// Named starting coordinates of `rows` rows.
using Starts = std::vector<std::pair<std::string, tavix::dense2D<double>>>;

/// Two nodes at (1.5, 1.5[, 1.5]) with room for more, so that appending the
/// start node does not regrow the storage.
inline Starts roomy_start(int rows) {
  tavix::dense2D<double> pos(rows, 2, 1.5);
  EXPECT_TRUE(pos.reserve(rows, 8));
  return {{"room for more", pos}};
}

/// Runs every row on each start that `starts` gives for its dimension.
inline void expect_extrude_rows(std::vector<ExtrudeRow> const& rows,
                                std::function<Starts(int)> const& starts = roomy_start) {
  for (ExtrudeRow const& row : rows)
    for (auto const& start : starts(row.rows)) {
      SCOPED_TRACE(start.first + ": " + row.what);
      tavix::dense2D<double> pos = start.second;
      auto indices = ids({4, 5});
      Outputs snap(pos, indices);
      EXPECT_EQ(row.call(pos, indices), row.status);
      EXPECT_TRUE(snap.unchanged());
    }
}

}  // namespace filum_test
