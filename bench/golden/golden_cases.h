// The fixed calls of the golden-output check and the hash of their outputs.
#pragma once

#include <filum.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/chain.h"

namespace filum_golden {

using Pos = tavix::dense2D<double>;
using Ids = tavix::dense1D<unsigned int, 8>;
using Vec = tavix::dense1D<double, 8>;
using Conn = tavix::dense2D<unsigned int>;

/// FNV-1a over the bytes of everything fed to it, shapes included.
class Hash {
 public:
  Hash& bytes(void const* p, std::size_t n) {
    auto const* b = static_cast<unsigned char const*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 1099511628211ull;
    }
    return *this;
  }
  Hash& add(int v) { return bytes(&v, sizeof v); }
  Hash& add(double v) { return bytes(&v, sizeof v); }
  Hash& add(std::size_t v) { return bytes(&v, sizeof v); }
  template <class T>
  Hash& add(tavix::dense1D<T, 8> const& v) {
    add(v.size());
    return v.empty() ? *this : bytes(v.data(), v.size() * sizeof(T));
  }
  template <class T>
  Hash& add(tavix::dense2D<T> const& m) {
    add(m.rows()).add(m.cols());
    for (std::size_t j = 0; j < m.cols() && m.rows() > 0; ++j)
      bytes(m.col(j), m.rows() * sizeof(T));
    return *this;
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

struct Case {
  std::string name;
  std::function<std::uint64_t()> run;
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
