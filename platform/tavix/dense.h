// Dense vectors and column-major matrices over reference-counted storage.
//
// Copies, shallow copies and views (sub_vector, sub_matrix) share storage:
// writes through one are seen by the others. copy() makes an independent
// container. Growth never throws: resize and reserve return false when
// storage cannot be had and leave the container as it was.
#pragma once

#include <tavix/numera.h>

#include <cstddef>
#include <type_traits>

namespace tavix {

namespace numera {
// Kept beside the storage blocks rather than in a namespace of its own, so
// that a caller bringing both tavix and tavix::filum into scope still names
// the library's detail routines without ambiguity.
template <class T>
inline void fill_elements(T* p, std::size_t n, T const& v) noexcept {
  for (std::size_t i = 0; i < n; ++i) p[i] = v;
}
}  // namespace numera

/// A vector of n elements at data[offset .. offset+n-1] of a shared block.
template <class T, int A = 8>
class dense1D {
 public:
  using value_type = T;
  using block_type = vector_num<T, 8>;

  dense1D() noexcept = default;
  /// n elements equal to T() (the vector stays empty if storage fails).
  explicit dense1D(std::size_t n) noexcept { resize(n, T()); }
  dense1D(std::size_t n, T const& v) noexcept { resize(n, v); }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::size_t offset() const noexcept { return offset_; }
  /// Elements the storage can hold from this vector's first element on.
  std::size_t capacity() const noexcept { return block_ ? block_->capacity() - offset_ : 0; }

  T* data() noexcept { return block_ ? block_->data() + offset_ : nullptr; }
  T const* data() const noexcept { return block_ ? block_->data() + offset_ : nullptr; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size_; }
  T const* begin() const noexcept { return data(); }
  T const* end() const noexcept { return data() + size_; }

  T& operator[](std::size_t i) noexcept { return block_->data()[offset_ + i]; }
  T const& operator[](std::size_t i) const noexcept { return block_->data()[offset_ + i]; }
  T& back() noexcept { return (*this)[size_ - 1]; }
  T const& back() const noexcept { return (*this)[size_ - 1]; }

  /// Resizes to n; elements below both sizes keep their index, new ones are T().
  bool resize(std::size_t n) noexcept { return resize(n, T()); }
  /// Resizes to n; new elements take v.
  bool resize(std::size_t n, T const& v) noexcept {
    if (n > size_) {
      if (!ensure(n, 1)) return false;
      numera::fill_elements(data() + size_, n - size_, v);
    }
    size_ = n;
    return true;
  }
  /// Resizes to n leaving new elements unset, for a caller about to write
  /// every one of them: it saves the fill of resize(n). Elements of a
  /// floating or integral type only.
  bool resize_for_overwrite(std::size_t n) noexcept {
    static_assert(std::is_arithmetic<T>::value, "elements without a value must be plain numbers");
    if (n > size_ && !ensure(n, 1)) return false;
    size_ = n;
    return true;
  }
  /// Makes room for n elements without changing the size. The second argument
  /// is the growth factor and is always 1.
  bool reserve(std::size_t n, std::size_t /*factor*/ = 1) noexcept { return ensure(n, 1); }
  void clear() noexcept { size_ = 0; }

  /// Appends v, doubling the storage when it is full; false when it could not.
  bool push_back(T const& v) noexcept {
    if (!block_ || size_ + offset_ >= block_->capacity()) {
      T const copy = v;  // v may live in the storage about to move
      if (!ensure(size_ + 1, 2)) return false;
      block_->data()[offset_ + size_++] = copy;
      return true;
    }
    block_->data()[offset_ + size_++] = v;
    return true;
  }
  /// Appends n copies of v; false (nothing appended) when storage fails.
  bool push_back_n(T const& v, std::size_t n) noexcept {
    if (n == 0) return true;
    T const copy = v;
    if (n > block_type::max_elements() - size_) return false;
    if (!ensure(size_ + n, 2)) return false;
    numera::fill_elements(data() + size_, n, copy);
    size_ += n;
    return true;
  }
  void pop_back() noexcept {
    if (size_ > 0) --size_;
  }

  /// Becomes an independent vector with x's values; false (unchanged) on failure.
  bool copy(dense1D const& x) noexcept {
    if (x.size_ == 0) {
      block_.reset();
      size_ = offset_ = 0;
      return true;
    }
    block_type* b = block_type::create(x.size_);
    if (b == nullptr) return false;
    Ptr<block_type> hold(b);
    std::memcpy(b->data(), x.data(), x.size_ * sizeof(T));
    block_ = hold;
    size_ = x.size_;
    offset_ = 0;
    return true;
  }
  /// Shares x's storage and shape.
  void shallow_copy(dense1D const& x) noexcept { *this = x; }
  /// Becomes a vector over n elements of caller-owned memory, without copying
  /// them (see vector_num::create_view: growing moves them into storage of
  /// its own). False (unchanged) when the block object cannot be had.
  bool view(T* data, std::size_t n) noexcept {
    block_type* b = block_type::create_view(data, n);
    if (b == nullptr) return false;
    block_ = b;
    size_ = data == nullptr ? 0 : n;
    offset_ = 0;
    return true;
  }
  /// A view of elements i0 .. i0+n-1 sharing this vector's storage (clipped
  /// to the vector's size).
  dense1D sub_vector(std::size_t i0, std::size_t n) const noexcept {
    dense1D v(*this);
    if (i0 > size_) i0 = size_;
    if (n > size_ - i0) n = size_ - i0;
    v.offset_ = offset_ + i0;
    v.size_ = n;
    return v;
  }

  block_type const* storage() const noexcept { return block_.get(); }

 private:
  // Storage for n elements from the offset on; factor 2 for push-back growth.
  bool ensure(std::size_t n, std::size_t factor) noexcept {
    if (n > block_type::max_elements() - offset_) return false;
    std::size_t const needed = offset_ + n;
    if (!block_) {
      block_type* b = block_type::create(needed);
      if (b == nullptr) return false;
      block_ = b;
      return true;
    }
    return block_->__grow(needed, block_->capacity(), factor);
  }

  Ptr<block_type> block_;
  std::size_t size_ = 0;
  std::size_t offset_ = 0;
};

/// A column-major rows x cols matrix: element (r, c) is
/// data[offset + ld*c + r] of a shared block.
template <class T>
class dense2D {
 public:
  using value_type = T;
  using block_type = vector_num<T, 8>;

  dense2D() noexcept = default;
  /// r x c elements equal to T() (the matrix stays empty if storage fails).
  dense2D(std::size_t r, std::size_t c) noexcept { resize(r, c, T()); }
  dense2D(std::size_t r, std::size_t c, T const& v) noexcept { resize(r, c, v); }

  std::size_t rows() const noexcept { return rows_; }
  std::size_t cols() const noexcept { return cols_; }
  std::size_t ld() const noexcept { return ld_; }
  std::size_t size() const noexcept { return rows_ * cols_; }
  bool empty() const noexcept { return rows_ * cols_ == 0; }
  std::size_t offset() const noexcept { return offset_; }
  /// Elements the storage can hold from this matrix's first element on.
  std::size_t capacity() const noexcept { return block_ ? block_->capacity() - offset_ : 0; }
  /// Columns of the current leading dimension that the storage can hold.
  std::size_t capacity_cols() const noexcept { return ld_ == 0 ? 0 : capacity() / ld_; }

  T* data() noexcept { return block_ ? block_->data() + offset_ : nullptr; }
  T const* data() const noexcept { return block_ ? block_->data() + offset_ : nullptr; }
  /// First element of column j. A matrix without storage (0 rows, or never
  /// given any) has no elements to reach: its columns are all nullptr.
  T* col(std::size_t j) noexcept { return block_ ? data() + ld_ * j : nullptr; }
  T const* col(std::size_t j) const noexcept { return block_ ? data() + ld_ * j : nullptr; }

  T& operator()(std::size_t i, std::size_t j) noexcept {
    return block_->data()[offset_ + ld_ * j + i];
  }
  T const& operator()(std::size_t i, std::size_t j) const noexcept {
    return block_->data()[offset_ + ld_ * j + i];
  }

  /// Resizes to r x c; elements inside both shapes keep their (row, column),
  /// new ones are T().
  bool resize(std::size_t r, std::size_t c) noexcept { return resize(r, c, T()); }
  bool resize(std::size_t r, std::size_t c, T const& v) noexcept {
    if (r != 0 && c > block_type::max_elements() / r) return false;
    // An empty matrix has nothing to keep and adopts the new row count as its
    // leading dimension; the shape only changes once storage is had.
    std::size_t const ld = empty() && r > ld_ ? r : ld_;
    if (r * c == 0) {
      ld_ = ld;
      rows_ = r;
      cols_ = c;
      return true;
    }
    if (r > ld) return relayout(r, c, r, c, v);
    if (!ensure_cols(c, ld)) return false;
    ld_ = ld;
    std::size_t const keep_cols = cols_ < c ? cols_ : c;
    if (r > rows_)
      for (std::size_t j = 0; j < keep_cols; ++j)
        numera::fill_elements(col(j) + rows_, r - rows_, v);
    for (std::size_t j = keep_cols; j < c; ++j) numera::fill_elements(col(j), r, v);
    rows_ = r;
    cols_ = c;
    return true;
  }
  /// Resizes to rows() x c leaving new columns unset, for a caller about to
  /// write every one of them: it saves the fill of resize(rows(), c).
  /// Elements of a floating or integral type only.
  bool resize_cols_for_overwrite(std::size_t c) noexcept {
    static_assert(std::is_arithmetic<T>::value, "elements without a value must be plain numbers");
    if (rows_ != 0 && c > block_type::max_elements() / rows_) return false;
    if (c > cols_ && rows_ != 0 && !ensure_cols(c, ld_)) return false;
    cols_ = c;
    return true;
  }
  /// Makes room for r rows by c columns without changing the shape.
  bool reserve(std::size_t r, std::size_t c) noexcept {
    if (r != 0 && c > block_type::max_elements() / r) return false;
    std::size_t const ld = empty() && r > ld_ ? r : ld_;
    if (r > ld) return relayout(rows_, cols_, r, c, T());
    if (!ensure_cols(c, ld)) return false;
    ld_ = ld;
    return true;
  }
  void clear() noexcept { rows_ = cols_ = ld_ = 0; }

  /// Becomes an independent matrix (ld = rows) with x's values; false
  /// (unchanged) on failure.
  bool copy(dense2D const& x) noexcept {
    if (x.empty()) {
      block_.reset();
      offset_ = 0;
      rows_ = x.rows_;
      cols_ = x.cols_;
      ld_ = x.rows_;
      return true;
    }
    block_type* b = block_type::create(x.rows_ * x.cols_);
    if (b == nullptr) return false;
    Ptr<block_type> hold(b);
    for (std::size_t j = 0; j < x.cols_; ++j)
      std::memcpy(b->data() + x.rows_ * j, x.col(j), x.rows_ * sizeof(T));
    block_ = hold;
    offset_ = 0;
    rows_ = ld_ = x.rows_;
    cols_ = x.cols_;
    return true;
  }
  /// Shares x's storage and shape.
  void shallow_copy(dense2D const& x) noexcept { *this = x; }
  /// Becomes an r x c matrix over caller-owned memory whose column j starts at
  /// data + ld*j (ld >= r), without copying it (see vector_num::create_view:
  /// growing moves the elements into storage of its own). False (unchanged)
  /// when ld < r or the block object cannot be had.
  bool view(T* data, std::size_t r, std::size_t c, std::size_t ld) noexcept {
    if (ld < r || (ld != 0 && c > block_type::max_elements() / ld)) return false;
    if (data == nullptr && r * c != 0) return false;
    block_type* b = block_type::create_view(data, ld * c);
    if (b == nullptr) return false;
    block_ = b;
    offset_ = 0;
    rows_ = r;
    cols_ = c;
    ld_ = ld;
    return true;
  }
  /// A view of rows i0 .. i0+m-1 and columns j0 .. j0+n-1, same ld, sharing
  /// this matrix's storage (clipped to the matrix's shape).
  dense2D sub_matrix(std::size_t i0, std::size_t j0, std::size_t m, std::size_t n) const noexcept {
    dense2D v(*this);
    if (i0 > rows_) i0 = rows_;
    if (j0 > cols_) j0 = cols_;
    if (m > rows_ - i0) m = rows_ - i0;
    if (n > cols_ - j0) n = cols_ - j0;
    v.offset_ = offset_ + ld_ * j0 + i0;
    v.rows_ = m;
    v.cols_ = n;
    return v;
  }

  block_type const* storage() const noexcept { return block_.get(); }

 private:
  // Storage for c columns of leading dimension ld from the offset on.
  bool ensure_cols(std::size_t c, std::size_t ld) noexcept {
    if (ld != 0 && c > (block_type::max_elements() - offset_) / ld) return false;
    std::size_t const needed = offset_ + ld * c;
    if (!block_) {
      if (needed == 0) return true;
      block_type* b = block_type::create(needed);
      if (b == nullptr) return false;
      block_ = b;
      return true;
    }
    return block_->__grow(needed, block_->capacity(), 1);
  }

  // Moves the matrix into a new block with leading dimension new_ld and room
  // for cap_cols columns, then takes the shape r x c (new elements v).
  bool relayout(std::size_t r, std::size_t c, std::size_t new_ld, std::size_t cap_cols,
                T const& v) noexcept {
    if (cap_cols < c) cap_cols = c;
    if (cap_cols < cols_) cap_cols = cols_;
    std::size_t const cap = new_ld * cap_cols;
    block_type* b = block_type::create(cap);
    if (b == nullptr && cap != 0) return false;
    Ptr<block_type> hold(b);
    std::size_t const keep_rows = rows_ < r ? rows_ : r;
    std::size_t const keep_cols = cols_ < c ? cols_ : c;
    for (std::size_t j = 0; j < c; ++j) {
      T* dst = b->data() + new_ld * j;
      std::size_t i0 = 0;
      if (j < keep_cols) {
        std::memcpy(dst, col(j), keep_rows * sizeof(T));
        i0 = keep_rows;
      }
      numera::fill_elements(dst + i0, r - i0, v);
    }
    block_ = hold;
    offset_ = 0;
    ld_ = new_ld;
    rows_ = r;
    cols_ = c;
    return true;
  }

  Ptr<block_type> block_;
  std::size_t offset_ = 0;
  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  std::size_t ld_ = 0;
};

/// N components of T (N = 2, 3, 4, 6, 9 in this library), zero by default.
template <class T, int N>
class vector_fixed {
 public:
  vector_fixed() noexcept = default;
  template <class... U, class = typename std::enable_if<sizeof...(U) == N && (N > 1)>::type>
  vector_fixed(U... u) noexcept : v_{static_cast<T>(u)...} {}

  T& operator[](std::size_t i) noexcept { return v_[i]; }
  T const& operator[](std::size_t i) const noexcept { return v_[i]; }
  /// Sets every component to s.
  vector_fixed& operator=(T const& s) noexcept {
    for (T& x : v_) x = s;
    return *this;
  }
  T* data() noexcept { return v_; }
  T const* data() const noexcept { return v_; }
  static constexpr std::size_t size() noexcept { return N; }

 private:
  T v_[N] = {};
};

/// A symmetric N x N matrix as its packed upper triangle, column by column:
/// (m11, m12, m22) for N = 2 and (m11, m12, m22, m13, m23, m33) for N = 3.
template <class T, int N>
class symmetric_fixed {
 public:
  static constexpr std::size_t packed_size = N * (N + 1) / 2;

  symmetric_fixed() noexcept = default;

  /// Packed entry k.
  T& operator[](std::size_t k) noexcept { return v_[k]; }
  T const& operator[](std::size_t k) const noexcept { return v_[k]; }
  /// Entry (i, j), either triangle.
  T& operator()(std::size_t i, std::size_t j) noexcept { return v_[index(i, j)]; }
  T const& operator()(std::size_t i, std::size_t j) const noexcept { return v_[index(i, j)]; }
  symmetric_fixed& operator=(T const& s) noexcept {
    for (T& x : v_) x = s;
    return *this;
  }
  T* data() noexcept { return v_; }
  T const* data() const noexcept { return v_; }
  static constexpr std::size_t size() noexcept { return packed_size; }

  static constexpr std::size_t index(std::size_t i, std::size_t j) noexcept {
    return i <= j ? i + j * (j + 1) / 2 : j + i * (i + 1) / 2;
  }

 private:
  T v_[packed_size] = {};
};

}  // namespace tavix
