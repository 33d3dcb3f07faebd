// The rejection contract as one reusable check: snapshot every output (shape,
// values, storage pointer), make the call, then assert that nothing moved.
#pragma once

#include <gtest/gtest.h>
#include <tavix/dense.h>

#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace filum_test {

/// Shape, storage and values of one container, taken before a call.
template <class C>
class Snapshot;

// Keeps a reference to the live container beside copies of its size, pointer and values, so the
// container must outlive the snapshot and unchanged() sees its state at the time of that call.
template <class T, int A>
class Snapshot<tavix::dense1D<T, A>> {
 public:
  explicit Snapshot(tavix::dense1D<T, A> const& v)
      : v_(v), size_(v.size()), data_(v.data()), values_(v.begin(), v.end()) {}
  ::testing::AssertionResult unchanged() const {
    if (v_.size() != size_) return ::testing::AssertionFailure() << "size changed";
    // A reallocation counts as a change even when size and values come out the same.
    if (v_.data() != data_) return ::testing::AssertionFailure() << "storage moved";
    // Bytes are compared rather than values, so a NaN left alone matches itself while 0.0 turned
    // into -0.0 is reported. The size test keeps memcmp away from the pointers of an empty vector.
    if (size_ != 0 && std::memcmp(values_.data(), v_.data(), size_ * sizeof(T)) != 0)
      return ::testing::AssertionFailure() << "values changed";
    return ::testing::AssertionSuccess();
  }

 private:
  tavix::dense1D<T, A> const& v_;
  std::size_t size_;
  T const* data_;
  std::vector<T> values_;
};

template <class T>
class Snapshot<tavix::dense2D<T>> {
 public:
  explicit Snapshot(tavix::dense2D<T> const& m)
      : m_(m), rows_(m.rows()), cols_(m.cols()), ld_(m.ld()), data_(m.data()) {
    // Copies element by element through m(i, j), so for a view whose leading dimension exceeds its
    // rows the gaps between columns are not recorded.
    for (std::size_t j = 0; j < cols_; ++j)
      for (std::size_t i = 0; i < rows_; ++i) values_.push_back(m(i, j));
  }
  ::testing::AssertionResult unchanged() const {
    if (m_.rows() != rows_ || m_.cols() != cols_ || m_.ld() != ld_)
      return ::testing::AssertionFailure() << "shape changed";
    if (m_.data() != data_) return ::testing::AssertionFailure() << "storage moved";
    std::size_t k = 0;
    // Must walk in the constructor's column-major order, since k pairs each element with its saved
    // copy.
    for (std::size_t j = 0; j < cols_; ++j)
      for (std::size_t i = 0; i < rows_; ++i, ++k)
        if (std::memcmp(&values_[k], &m_(i, j), sizeof(T)) != 0)
          return ::testing::AssertionFailure()
                 << "value (" << i << ", " << j << ") changed";
    return ::testing::AssertionSuccess();
  }

 private:
  tavix::dense2D<T> const& m_;
  std::size_t rows_, cols_, ld_;
  T const* data_;
  std::vector<T> values_;
};

/// Snapshots of several outputs at once: `Outputs snap(a, b, c); ...;
/// EXPECT_TRUE(snap.unchanged());`
template <class... C>
class Outputs {
 public:
  explicit Outputs(C const&... c) : snaps_(Snapshot<C>(c)...) {}
  ::testing::AssertionResult unchanged() const {
    return check(std::index_sequence_for<C...>());
  }

 private:
  // The fold runs in argument order and stops calling unchanged() after the first failure, whose
  // message is the one returned.
  template <std::size_t... I>
  ::testing::AssertionResult check(std::index_sequence<I...>) const {
    ::testing::AssertionResult r = ::testing::AssertionSuccess();
    ((r = r ? std::get<I>(snaps_).unchanged() : r), ...);
    return r;
  }
  std::tuple<Snapshot<C>...> snaps_;
};

template <class... C>
Outputs(C const&...) -> Outputs<C...>;

/// A dim x n matrix from a flat list of columns.
inline tavix::dense2D<double> matrix(std::size_t rows, std::vector<double> const& v) {
  tavix::dense2D<double> m(rows, v.size() / rows);
  // With rows = 2, entry k = 5 lands in row 1, column 2. The length of v must be a multiple of
  // rows, and rows must not be 0.
  for (std::size_t k = 0; k < v.size(); ++k) m(k % rows, k / rows) = v[k];
  return m;
}

template <class T>
tavix::dense1D<T, 8> vec(std::vector<T> const& v) {
  tavix::dense1D<T, 8> out(v.size());
  for (std::size_t k = 0; k < v.size(); ++k) out[k] = v[k];
  return out;
}

// Fixing the element type lets callers pass a braced list such as ids({4, 5}), from which vec
// could not deduce T.
inline tavix::dense1D<unsigned int, 8> ids(std::vector<unsigned int> const& v) {
  return vec<unsigned int>(v);
}

}  // namespace filum_test
