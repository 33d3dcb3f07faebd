// Turns a fuzzer's byte string into hostile but bounded call arguments.
//
// Every reader takes bytes from the front of the input and returns a neutral
// value (0, false, an empty container) once the input is used up, so any
// byte string decodes. Values are chosen so that a correct library answers
// one call well under a second: coordinates stay within a few hundred units
// and ordinary sizes above 0.05, so a line holds at most some ten thousand
// elements. The hostile values (NaN, infinities, DBL_MAX, denormals, 1e-300,
// counts of 2^32 - 1, indices past the end) are mixed in at a low rate; the
// library itself must reject them or fail its allocations cleanly.
#pragma once

#include <tavix/dense.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace filum_fuzz {

class Input {
 public:
  Input(std::uint8_t const* data, std::size_t size) : p_(data), end_(data + size) {}

  bool exhausted() const { return p_ == end_; }

  std::uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
  std::uint16_t word() {
    std::uint16_t const lo = byte();
    return static_cast<std::uint16_t>(lo | (byte() << 8));
  }
  bool flag() { return (byte() & 1) != 0; }
  /// 0 .. max.
  unsigned small(unsigned max) { return max == 0 ? 0 : word() % (max + 1); }

  /// A real from the hostile table (about one in eight) or a moderate value
  /// in [-128, 128) with fine steps.
  double real() {
    std::uint8_t const b = byte();
    if (b < kSpecialCount * 2) return special(b / 2);
    return static_cast<std::int16_t>(word()) / 256.0;
  }
  /// A real in [lo, hi] (the hostile table is not used).
  double between(double lo, double hi) { return lo + (hi - lo) * (word() / 65535.0); }
  /// A target edge length: mostly 0.05 .. 500 on a log scale, sometimes a
  /// hostile value (zero, negative, NaN, infinite, 1e-300, DBL_MAX, ...).
  double size() {
    std::uint8_t const b = byte();
    if (b < kSpecialCount) return special(b);
    return 0.05 * std::pow(10.0, 4.0 * (word() / 65535.0));
  }
  /// A parameter step: mostly non-negative, sometimes negative or hostile.
  double step() {
    std::uint8_t const b = byte();
    if (b < 8) return special(b);
    if (b < 16) return -between(0, 1);
    if (b < 32) return 0;
    return between(0, 1);
  }
  /// An element count: mostly 0 .. max, sometimes 2^32 - 1, 2^32 - 2, 2^31
  /// or 2^16.
  unsigned count(unsigned max) {
    std::uint8_t const b = byte();
    switch (b) {
      case 0: return std::numeric_limits<unsigned>::max();
      case 1: return std::numeric_limits<unsigned>::max() - 1;
      case 2: return 1u << 31;
      case 3: return 1u << 16;
      default: return small(max);
    }
  }
  /// A row count: 2 or 3 mostly, sometimes 0, 1 or 4.
  std::size_t dim() {
    std::uint8_t const b = byte();
    if (b < 8) return b % 5;
    return 2 + (b & 1);
  }
  /// A node index among n nodes: mostly valid, sometimes n, n + 1 or
  /// 2^32 - 1, and sometimes the previous index again.
  unsigned index(unsigned n) {
    std::uint8_t const b = byte();
    if (b == 0) return n;
    if (b == 1) return n + 1;
    if (b == 2) return std::numeric_limits<unsigned>::max();
    if (b < 12) return last_index_;
    last_index_ = n == 0 ? 0 : word() % n;
    return last_index_;
  }

  /// rows x cols coordinates, sometimes given as a view with an offset and a
  /// leading dimension larger than its row count.
  tavix::dense2D<double> coords(std::size_t rows, std::size_t cols) {
    tavix::dense2D<double> m = matrix(rows, cols);
    for (std::size_t j = 0; j < cols; ++j)
      for (std::size_t i = 0; i < rows; ++i) m(i, j) = real();
    return m;
  }
  /// rows x cols metrics: mostly symmetric positive definite (3 rows: 2D,
  /// 6 rows: 3D) from diagonal sizes and a shear, sometimes hostile entries.
  tavix::dense2D<double> metrics(std::size_t rows, std::size_t cols) {
    tavix::dense2D<double> m = matrix(rows, cols);
    for (std::size_t j = 0; j < cols; ++j) {
      if (byte() < 16) {
        for (std::size_t i = 0; i < rows; ++i) m(i, j) = real();
        continue;
      }
      double d[3] = {1 / square(size()), 1 / square(size()), 1 / square(size())};
      double const shear = between(-0.45, 0.45);
      for (std::size_t i = 0; i < rows; ++i) m(i, j) = 0;
      if (rows == 3) {
        m(0, j) = d[0];
        m(2, j) = d[1];
        m(1, j) = shear * std::sqrt(d[0] * d[1]);
      } else if (rows == 6) {
        m(0, j) = d[0];
        m(2, j) = d[1];
        m(5, j) = d[2];
        m(1, j) = shear * std::sqrt(d[0] * d[1]);
        m(4, j) = shear * std::sqrt(d[1] * d[2]);
      } else {
        for (std::size_t i = 0; i < rows; ++i) m(i, j) = d[i % 3];
      }
    }
    return m;
  }
  /// n node indices among `nodes` nodes (index() rules: repeats and
  /// out-of-range entries included).
  tavix::dense1D<unsigned int, 8> indices(std::size_t n, unsigned nodes) {
    tavix::dense1D<unsigned int, 8> v = vector<unsigned int>(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = index(nodes);
    return v;
  }
  /// n reals (real() rules).
  tavix::dense1D<double, 8> reals(std::size_t n) {
    tavix::dense1D<double, 8> v = vector<double>(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = real();
    return v;
  }
  /// n sizes (size() rules).
  tavix::dense1D<double, 8> sizes(std::size_t n) {
    tavix::dense1D<double, 8> v = vector<double>(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = size();
    return v;
  }
  /// n parameters from 0 by step() increments: mostly non-decreasing.
  tavix::dense1D<double, 8> params(std::size_t n) {
    tavix::dense1D<double, 8> v = vector<double>(n);
    double t = 0;
    for (std::size_t k = 0; k < n; ++k) {
      v[k] = t;
      t += step();
    }
    return v;
  }

  /// Gives an output some existing entries (or none), sometimes as a view.
  void prefill(tavix::dense1D<unsigned int, 8>& v) {
    std::size_t const n = small(3);
    v = vector<unsigned int>(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = word();
  }
  void prefill(tavix::dense1D<double, 8>& v) {
    std::size_t const n = small(3);
    v = vector<double>(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = real();
  }
  /// An output matrix with `rows` rows (or, rarely, another row count).
  void prefill(tavix::dense2D<double>& m, std::size_t rows) {
    std::size_t const cols = small(3);
    if (byte() < 16) rows = small(7);
    m = coords(rows, cols);
  }
  void prefill(tavix::dense2D<unsigned int>& m, std::size_t rows) {
    std::size_t const cols = small(3);
    if (byte() < 16) rows = small(4);
    m = matrix_of<unsigned int>(rows, cols);
    for (std::size_t j = 0; j < cols; ++j)
      for (std::size_t i = 0; i < rows; ++i) m(i, j) = word();
  }

  /// A rows x cols matrix, as a view of a larger one about one time in four.
  tavix::dense2D<double> matrix(std::size_t rows, std::size_t cols) {
    return matrix_of<double>(rows, cols);
  }
  template <class T>
  tavix::dense2D<T> matrix_of(std::size_t rows, std::size_t cols) {
    std::uint8_t const b = byte();
    if (b >= 64) return tavix::dense2D<T>(rows, cols);
    std::size_t const i0 = b & 1, j0 = (b >> 1) & 1, extra = 1 + ((b >> 2) & 3);
    tavix::dense2D<T> base(rows + i0 + extra, cols + j0, T(-7));
    return base.sub_matrix(i0, j0, rows, cols);
  }
  /// n elements, as a view with an offset about one time in four.
  template <class T>
  tavix::dense1D<T, 8> vector(std::size_t n) {
    std::uint8_t const b = byte();
    if (b >= 64) return tavix::dense1D<T, 8>(n);
    std::size_t const i0 = 1 + (b & 3);
    tavix::dense1D<T, 8> base(n + i0 + (b >> 2 & 1), T(7));
    return base.sub_vector(i0, n);
  }

  static double special(unsigned k) {
    double const table[kSpecialCount] = {
        0.0,
        -0.0,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        DBL_MAX,
        -DBL_MAX,
        std::numeric_limits<double>::denorm_min(),
        DBL_MIN,
        1e-300,
        1e300,
        -1.0,
        1.0,
        1e-12,
        0.5,
        2.0,
    };
    return table[k % kSpecialCount];
  }

 private:
  static constexpr unsigned kSpecialCount = 16;
  static double square(double x) { return x * x; }

  std::uint8_t const* p_;
  std::uint8_t const* end_;
  unsigned last_index_ = 0;
};

}  // namespace filum_fuzz

namespace filum_fuzz {

/// A line that would hold `elements` elements (a real, as a mesher measures
/// it) is real work when it has between 2^18 and 2^32 elements: a correct
/// library builds it, taking seconds and gigabytes. Below that it is quick;
/// above, the count saturates and the storage for it is refused at once.
/// Targets skip such inputs instead of capping what the library accepts.
inline bool too_much_work(double elements) {
  return elements >= 262144.0 && elements < 4294967296.0;
}

/// Length of the polyline through `ids` (0 when a node is not a column), a
/// bound on a curve's scale through those points.
inline double polyline_length(tavix::dense2D<double> const& pos,
                              tavix::dense1D<unsigned int, 8> const& ids) {
  double L = 0;
  for (std::size_t k = 1; k < ids.size(); ++k) {
    if (ids[k] >= pos.cols() || ids[k - 1] >= pos.cols()) return 0;
    double s = 0;
    for (std::size_t i = 0; i < pos.rows(); ++i)
      s += std::pow(pos(i, ids[k]) - pos(i, ids[k - 1]), 2);
    L += std::sqrt(s);
  }
  return L;
}

}  // namespace filum_fuzz
