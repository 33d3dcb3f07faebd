// Reference-counted storage blocks of the dense containers.
//
// Every block of element storage, and every block object, is obtained from
// __vector_num_alloc and returned through __vector_num_free. Routing all
// storage through one function lets the tests make the k-th allocation fail
// (see tavix::numera::testing) and lets the benchmarks account for memory.
// Nothing here throws: a failed allocation is a null pointer.
#pragma once

#include <filum_export.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace tavix::numera {

/// Allocates `bytes` bytes aligned to 16; returns nullptr on failure. The
/// storage held by all live blocks together stays within three quarters of
/// the machine's physical memory: a request beyond that fails at once instead
/// of being promised by the kernel and later killing the process.
FILUM_API void* __vector_num_alloc(std::size_t bytes) noexcept;
/// Releases a block of __vector_num_alloc (nullptr is ignored).
FILUM_API void __vector_num_free(void* p) noexcept;

/// Allocation accounting and fault injection, for tests and benchmarks only.
/// Inert until a test turns it on; the counters are process-wide atomics.
namespace testing {
/// Makes the k-th allocation from now fail (k >= 1), and every later one too
/// when `sticky`; k = 0 turns the fault off.
FILUM_API void fail_allocation_at(std::uint64_t k, bool sticky = false) noexcept;
/// Number of allocation attempts since the last reset.
FILUM_API std::uint64_t allocation_count() noexcept;
/// Bytes currently held by live blocks, and their peak since the last reset.
FILUM_API std::uint64_t bytes_in_use() noexcept;
FILUM_API std::uint64_t peak_bytes() noexcept;
/// The bytes that live blocks may hold together; `set_storage_budget(b)`
/// lowers it to b for a test (0 restores three quarters of physical memory).
FILUM_API std::uint64_t storage_budget() noexcept;
FILUM_API void set_storage_budget(std::uint64_t bytes) noexcept;
/// Sets the attempt counter to 0 and the peak to the bytes now in use.
FILUM_API void reset_allocation_counters() noexcept;
}  // namespace testing

/// Intrusive reference count shared by every storage block.
class ref_counted {
 public:
  ref_counted() noexcept = default;
  ref_counted(ref_counted const&) = delete;
  ref_counted& operator=(ref_counted const&) = delete;

  void add_ref() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  /// Drops one reference; true when it was the last one.
  bool release() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  long use_count() const noexcept { return count_.load(std::memory_order_relaxed); }

 protected:
  ~ref_counted() = default;

 private:
  std::atomic<long> count_{0};
};

}  // namespace tavix::numera

namespace tavix {

/// A storage block: `capacity` elements of T at a 16-byte aligned address.
/// Growing a block replaces its data pointer, so every container sharing the
/// block keeps seeing the same elements at the same offsets.
template <class T, int A = 8>
class vector_num : public numera::ref_counted {
  static_assert(std::is_trivially_copyable<T>::value, "storage blocks hold plain numbers");

 public:
  /// A new block of `capacity` elements with a reference count of 0, or
  /// nullptr when storage cannot be had.
  static vector_num* create(std::size_t capacity) noexcept {
    void* mem = numera::__vector_num_alloc(sizeof(vector_num));
    if (mem == nullptr) return nullptr;
    auto* block = new (mem) vector_num();
    if (capacity > 0 && !block->allocate(capacity)) {
      __destroy(block);
      return nullptr;
    }
    return block;
  }

  /// A block over `capacity` elements of memory that the caller owns and
  /// keeps alive and unmoved while the block lives (an array of another
  /// runtime, say). The block never frees that memory: growing it moves the
  /// elements into storage of its own first. nullptr when the block object
  /// cannot be had.
  static vector_num* create_view(T* data, std::size_t capacity) noexcept {
    void* mem = numera::__vector_num_alloc(sizeof(vector_num));
    if (mem == nullptr) return nullptr;
    auto* block = new (mem) vector_num();
    block->data_ = data;
    block->capacity_ = data == nullptr ? 0 : capacity;
    block->foreign_ = true;
    return block;
  }

  static void __destroy(vector_num* block) noexcept {
    if (block == nullptr) return;
    if (!block->foreign_) numera::__vector_num_free(block->data_);
    block->~vector_num();
    numera::__vector_num_free(block);
  }

  T* data() noexcept { return data_; }
  T const* data() const noexcept { return data_; }
  std::size_t capacity() const noexcept { return capacity_; }
  /// True while the elements are still the caller's memory of create_view.
  bool is_view() const noexcept { return foreign_; }

  /// Makes room for at least `needed` elements, growing to `factor` times the
  /// old capacity when that is more, and keeps the first `keep` elements (at
  /// most the old capacity). False, with the block unchanged, on failure.
  bool __grow(std::size_t needed, std::size_t keep, std::size_t factor) noexcept {
    if (needed <= capacity_) return true;
    std::size_t target = needed;
    if (factor > 1 && capacity_ <= max_elements() / factor && capacity_ * factor > target)
      target = capacity_ * factor;
    T* old = data_;
    std::size_t const old_capacity = capacity_;
    data_ = nullptr;
    if (!allocate(target)) {
      data_ = old;
      capacity_ = old_capacity;
      return false;
    }
    if (keep > old_capacity) keep = old_capacity;
    if (keep > 0) std::memcpy(data_, old, keep * sizeof(T));
    if (!foreign_) numera::__vector_num_free(old);
    foreign_ = false;
    return true;
  }

  static constexpr std::size_t max_elements() noexcept {
    return (static_cast<std::size_t>(-1) - 15) / sizeof(T) / 2;
  }

 private:
  vector_num() noexcept = default;
  ~vector_num() = default;

  bool allocate(std::size_t capacity) noexcept {
    if (capacity > max_elements()) return false;
    void* mem = numera::__vector_num_alloc(capacity * sizeof(T));
    if (mem == nullptr) return false;
    data_ = static_cast<T*>(mem);
    capacity_ = capacity;
    return true;
  }

  T* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool foreign_ = false;
};

/// Owning handle of a reference-counted block: assigning takes a reference on
/// the new block and releases the old one; the last release destroys it.
template <class B>
class Ptr {
 public:
  Ptr() noexcept = default;
  explicit Ptr(B* p) noexcept : p_(p) {
    if (p_ != nullptr) p_->add_ref();
  }
  Ptr(Ptr const& o) noexcept : Ptr(o.p_) {}
  Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~Ptr() { reset(); }

  Ptr& operator=(Ptr const& o) noexcept {
    if (this != &o) Ptr(o).swap(*this);
    return *this;
  }
  Ptr& operator=(Ptr&& o) noexcept {
    Ptr(static_cast<Ptr&&>(o)).swap(*this);
    return *this;
  }
  Ptr& operator=(B* p) noexcept {
    Ptr(p).swap(*this);
    return *this;
  }

  void reset() noexcept {
    if (p_ != nullptr && p_->release()) B::__destroy(p_);
    p_ = nullptr;
  }
  void swap(Ptr& o) noexcept {
    B* t = p_;
    p_ = o.p_;
    o.p_ = t;
  }

  B* get() const noexcept { return p_; }
  B* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  B* p_ = nullptr;
};

}  // namespace tavix
