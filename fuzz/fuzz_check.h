// What every fuzz target asserts after its call: the status is one the
// header documents, a rejected call left every output byte for byte as it
// was, and a successful one produced a well-formed result.
#pragma once

#include <tavix/dense.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#define FUZZ_REQUIRE(cond, ...)                                        \
  do {                                                                 \
    if (!(cond)) {                                                     \
      std::fprintf(stderr, "%s:%d: failed: %s: ", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, __VA_ARGS__);                               \
      std::fprintf(stderr, "\n");                                      \
      std::abort();                                                    \
    }                                                                  \
  } while (0)

namespace filum_fuzz {

/// Shape, storage pointer and bytes of a container, taken before a call.
class Snapshot {
 public:
  template <class T>
  explicit Snapshot(tavix::dense1D<T, 8> const& v)
      : rows_(v.size()), cols_(1), ld_(v.size()), data_(v.data()) {
    bytes_.resize(v.size() * sizeof(T));
    if (!bytes_.empty()) std::memcpy(bytes_.data(), v.data(), bytes_.size());
    same_ = [](Snapshot const& s, void const* c) {
      auto const& x = *static_cast<tavix::dense1D<T, 8> const*>(c);
      return x.size() == s.rows_ && x.data() == s.data_ &&
             (s.bytes_.empty() || std::memcmp(s.bytes_.data(), x.data(), s.bytes_.size()) == 0);
    };
    object_ = &v;
  }
  template <class T>
  explicit Snapshot(tavix::dense2D<T> const& m)
      : rows_(m.rows()), cols_(m.cols()), ld_(m.ld()), data_(m.data()) {
    for (std::size_t j = 0; rows_ != 0 && j < cols_; ++j) {
      auto const* c = reinterpret_cast<unsigned char const*>(m.col(j));
      bytes_.insert(bytes_.end(), c, c + rows_ * sizeof(T));
    }
    same_ = [](Snapshot const& s, void const* c) {
      auto const& x = *static_cast<tavix::dense2D<T> const*>(c);
      if (x.rows() != s.rows_ || x.cols() != s.cols_ || x.ld() != s.ld_ || x.data() != s.data_) {
        std::fprintf(stderr, "matrix %zu x %zu ld %zu at %p became %zu x %zu ld %zu at %p\n",
                     s.rows_, s.cols_, s.ld_, s.data_, x.rows(), x.cols(), x.ld(),
                     static_cast<void const*>(x.data()));
        return false;
      }
      for (std::size_t j = 0; s.rows_ != 0 && j < s.cols_; ++j)
        if (std::memcmp(s.bytes_.data() + j * s.rows_ * sizeof(T), x.col(j),
                        s.rows_ * sizeof(T)) != 0)
          return false;
      return true;
    };
    object_ = &m;
  }
  explicit Snapshot(double const& x) : rows_(1), cols_(1), ld_(1), data_(&x) {
    bytes_.resize(sizeof(double));
    std::memcpy(bytes_.data(), &x, sizeof(double));
    same_ = [](Snapshot const& s, void const* c) {
      return std::memcmp(s.bytes_.data(), c, sizeof(double)) == 0;
    };
    object_ = &x;
  }

  bool unchanged() const { return same_(*this, object_); }
  std::size_t size() const { return rows_ * cols_; }
  std::size_t cols() const { return cols_; }

 private:
  std::size_t rows_, cols_, ld_;
  void const* data_;
  std::vector<unsigned char> bytes_;
  bool (*same_)(Snapshot const&, void const*);
  void const* object_;
};

/// True when FILUM_FUZZ_OPEN is set: the checks of findings not yet mended
/// (fuzz/README.md) then run too. CI leaves them out, so that it repeats
/// what passes; the long runs set it to watch them.
inline bool open_checks() {
  static bool const on = std::getenv("FILUM_FUZZ_OPEN") != nullptr;
  return on;
}

/// True when `status` is one of `allowed`.
inline bool documented(int status, std::initializer_list<int> allowed) {
  for (int s : allowed)
    if (s == status) return true;
  return false;
}

inline bool non_decreasing(double const* v, std::size_t n) {
  for (std::size_t k = 1; k < n; ++k)
    if (!(v[k - 1] <= v[k])) return false;
  return true;
}

/// The entries appended to `out` since it held `old_size` entries form a
/// line from `first` to `last` whose other entries are the new columns
/// c0, c0 + 1, ... in order (and, where `inputs_allowed`, also any node
/// below c0, as a refinement keeps its split nodes). Returns the number of
/// new columns named.
inline std::size_t check_new_line(tavix::dense1D<unsigned int, 8> const& out,
                                  std::size_t old_size, unsigned first, unsigned last,
                                  std::size_t c0, bool inputs_allowed = false) {
  FUZZ_REQUIRE(out.size() >= old_size + 2, "line of %zu entries",
               out.size() - old_size);
  FUZZ_REQUIRE(out[old_size] == first, "starts at %u, not %u", out[old_size], first);
  FUZZ_REQUIRE(out.back() == last, "ends at %u, not %u", out.back(), last);
  std::size_t next = c0;
  for (std::size_t k = old_size + 1; k + 1 < out.size(); ++k) {
    if (out[k] == next) {
      ++next;
      continue;
    }
    FUZZ_REQUIRE(inputs_allowed && out[k] < c0, "entry %zu is %u, expected new node %zu",
                 k - old_size, out[k], next);
  }
  return next - c0;
}

/// No entry is NaN: a successful call on finite input must not make one.
inline bool nan_free(double const* v, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k)
    if (std::isnan(v[k])) return false;
  return true;
}
/// Entries `from` .. end of `v` (those a call appended) hold no NaN.
inline bool nan_free(tavix::dense1D<double, 8> const& v, std::size_t from = 0) {
  return from >= v.size() || nan_free(v.data() + from, v.size() - from);
}
/// Columns `from` .. end of `m` (those a call appended) hold no NaN.
inline bool nan_free(tavix::dense2D<double> const& m, std::size_t from = 0) {
  for (std::size_t j = from; j < m.cols(); ++j)
    if (!nan_free(m.col(j), m.rows())) return false;
  return true;
}
/// Every value finite: the input of a call whose output must be NaN-free.
inline bool finite_values(std::vector<double> const& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}
inline bool finite_values(tavix::dense1D<double, 8> const& v) {
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}
inline bool finite_values(tavix::dense2D<double> const& m) {
  for (std::size_t j = 0; j < m.cols(); ++j)
    for (std::size_t i = 0; i < m.rows(); ++i)
      if (!std::isfinite(m(i, j))) return false;
  return true;
}

/// Every size positive and not NaN.
inline bool valid_sizes(double const* v, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k)
    if (!(v[k] > 0)) return false;
  return true;
}

}  // namespace filum_fuzz

namespace filum_fuzz {

/// Entries old_size .. end of `v` are first, then start, start + 1, ...
/// Returns how many entries follow `first`.
inline std::size_t check_appended_run(tavix::dense1D<unsigned int, 8> const& v,
                                      std::size_t old_size, unsigned first,
                                      std::size_t start) {
  FUZZ_REQUIRE(v.size() > old_size, "nothing appended");
  FUZZ_REQUIRE(v[old_size] == first, "run starts at %u, not %u", v[old_size], first);
  for (std::size_t k = old_size + 1; k < v.size(); ++k)
    FUZZ_REQUIRE(v[k] == start + (k - old_size - 1), "entry %zu is %u", k, v[k]);
  return v.size() - old_size - 1;
}

/// The first `n` entries of `v` are as they were in `before`.
template <class T>
bool prefix_kept(tavix::dense1D<T, 8> const& v, std::vector<T> const& before) {
  if (v.size() < before.size()) return false;
  for (std::size_t k = 0; k < before.size(); ++k)
    if (std::memcmp(&v[k], &before[k], sizeof(T)) != 0) return false;
  return true;
}
template <class T>
std::vector<T> values(tavix::dense1D<T, 8> const& v) {
  return std::vector<T>(v.begin(), v.end());
}
/// Columns 0 .. cols-1 of `m`, flat.
template <class T>
std::vector<T> values(tavix::dense2D<T> const& m) {
  std::vector<T> out;
  for (std::size_t j = 0; j < m.cols(); ++j)
    for (std::size_t i = 0; i < m.rows(); ++i) out.push_back(m(i, j));
  return out;
}
/// Bit-for-bit equality (NaN equals itself).
template <class T>
bool same_bits(std::vector<T> const& a, std::vector<T> const& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
/// The first before.size() / rows columns of `m` are as they were.
template <class T>
bool columns_kept(tavix::dense2D<T> const& m, std::vector<T> const& before,
                  std::size_t rows) {
  if (rows == 0) return true;
  std::size_t const cols = before.size() / rows;
  if (m.cols() < cols || m.rows() != rows) return false;
  for (std::size_t j = 0; j < cols; ++j)
    for (std::size_t i = 0; i < rows; ++i)
      if (std::memcmp(&m(i, j), &before[j * rows + i], sizeof(T)) != 0) return false;
  return true;
}

}  // namespace filum_fuzz
