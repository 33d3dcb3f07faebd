// The few operations that the line meshers need on a size field, written
// once for sizes (one double per node, a dense vector) and once for metrics
// (one packed column per node, a dense matrix), so that the driver, the
// refinement and the entry points are templates over the kind of field.
// Every operation that can grow storage reports failure.
#pragma once

#include <tavix/dense.h>

#include <cstddef>
#include <cstring>

namespace tavix::filum::detail::field {

using sizes_t = dense1D<double, 8>;
using metrics_t = dense2D<double>;

template <class T>
inline std::size_t count(dense1D<T, 8> const& f) {
  return f.size();
}
/// A matrix with no rows holds no metric, whatever its column count.
inline std::size_t count(metrics_t const& f) { return f.empty() ? 0 : f.cols(); }

template <class T>
inline void clear(dense1D<T, 8>& f) {
  f.clear();
}
inline void clear(metrics_t& f) { f.clear(); }

/// Entries first .. first+n-1 as a view sharing `f`'s storage.
inline sizes_t view(sizes_t const& f, std::size_t first, std::size_t n) {
  return f.sub_vector(first, n);
}
inline metrics_t view(metrics_t const& f, std::size_t first, std::size_t n) {
  return f.sub_matrix(0, first, f.rows(), n);
}

/// Resizes to n entries (`rows` rows per metric column), keeping the entries
/// both sizes share.
template <class T>
inline bool resize(dense1D<T, 8>& f, std::size_t n, std::size_t /*rows*/) {
  return f.resize(n);
}
inline bool resize(metrics_t& f, std::size_t n, std::size_t rows) { return f.resize(rows, n); }

template <class T>
inline bool reserve(dense1D<T, 8>& f, std::size_t n, std::size_t /*rows*/) {
  return f.reserve(n);
}
inline bool reserve(metrics_t& f, std::size_t n, std::size_t rows) { return f.reserve(rows, n); }

/// Entries the storage can hold without growing.
template <class T>
inline std::size_t capacity(dense1D<T, 8> const& f) {
  return f.capacity();
}
inline std::size_t capacity(metrics_t const& f) { return f.capacity_cols(); }

/// Rows of one entry: 1 for sizes, the packed length for metrics.
template <class T>
inline std::size_t rows(dense1D<T, 8> const& /*f*/) {
  return 1;
}
inline std::size_t rows(metrics_t const& f) { return f.rows(); }

/// dst[j] = src[i] (the whole column for metrics; same row counts).
template <class T>
inline void copy_entry(dense1D<T, 8> const& src, std::size_t i, dense1D<T, 8>& dst, std::size_t j) {
  dst[j] = src[i];
}
inline void copy_entry(metrics_t const& src, std::size_t i, metrics_t& dst, std::size_t j) {
  std::memcpy(dst.col(j), src.col(i), src.rows() * sizeof(double));
}

/// Room for `n` entries of `rows` rows, at least doubling the storage when it
/// must grow, so that a container filled by many appends in a row grows in
/// linear time. Falls back to the exact room when the doubled one cannot be
/// had.
template <class F>
bool reserve_growing(F& f, std::size_t n, std::size_t rows_per_entry) {
  if (n <= capacity(f) && (count(f) > 0 || rows(f) == rows_per_entry)) return true;
  std::size_t const doubled = 2 * count(f);
  if (doubled > n && reserve(f, doubled, rows_per_entry)) return true;
  return reserve(f, n, rows_per_entry);
}

/// Appends entries first .. first+n-1 of `src` after those of `dst`; an empty
/// `dst` takes `src`'s row count. False, with `dst` unchanged, on failure.
template <class F>
bool append_range(F& dst, F const& src, std::size_t first, std::size_t n) {
  std::size_t const c = count(dst);
  std::size_t const r = count(dst) == 0 ? rows(src) : rows(dst);
  if (!reserve_growing(dst, c + n, r) || !resize(dst, c + n, r)) return false;
  for (std::size_t k = 0; k < n; ++k) copy_entry(src, first + k, dst, c + k);
  return true;
}

/// `dst` becomes entries first .. first+n-1 of `src` (an independent copy).
template <class F>
bool assign_range(F& dst, F const& src, std::size_t first, std::size_t n) {
  clear(dst);
  return append_range(dst, src, first, n);
}

}  // namespace tavix::filum::detail::field
