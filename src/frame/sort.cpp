// Sorting of (key, value) records held in two parallel vectors.
#include <filum.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame/status.h"

namespace tavix::filum {
namespace {

struct record {
  double key;
  unsigned int value;
};

// A storage block of records: the block object comes from operator new (its
// failure leaves the call as std::bad_alloc), the records from the storage
// allocator (its failure is reported), capacity*16 + 15 bytes with the data
// aligned up to 16 bytes.
class record_block : public numera::ref_counted {
 public:
  static void __destroy(record_block* block) noexcept { delete block; }

  /// Room for n records; false when storage cannot be had.
  bool allocate(std::size_t n) noexcept {
    if (n > (SIZE_MAX - 15) / 16) return false;
    raw_ = numera::__vector_num_alloc(n * 16 + 15);
    if (raw_ == nullptr) return false;
    auto const misalign = reinterpret_cast<std::uintptr_t>(raw_) % 16;
    data_ = reinterpret_cast<record*>(static_cast<char*>(raw_) + (16 - misalign) % 16);
    return true;
  }
  record* data() noexcept { return data_; }

 private:
  ~record_block() { numera::__vector_num_free(raw_); }

  void* raw_ = nullptr;
  record* data_ = nullptr;
};
static_assert(sizeof(record) <= 16, "a record takes one 16-byte slot");

// Total order on records: by key, NaN keys after every number; equal keys
// by value; -0 before +0 so that even those records are not tied.
bool record_less(record const& a, record const& b) {
  bool const a_nan = std::isnan(a.key), b_nan = std::isnan(b.key);
  if (a_nan != b_nan) return b_nan;
  if (!a_nan) {
    if (a.key < b.key) return true;
    if (b.key < a.key) return false;
  }
  if (a.value != b.value) return a.value < b.value;
  return std::signbit(a.key) && !std::signbit(b.key);
}

}  // namespace

int sort(dense1D<double, 8>& keys, dense1D<unsigned int, 8>& values) {
  std::size_t const n = keys.size();
  if (values.size() != n) return status::bad_argument(1);
  if (n < 2) return status::ok;  // nothing to reorder
  Ptr<record_block> buffer(new record_block);
  if (!buffer->allocate(n)) return status::out_of_memory;
  record* r = buffer->data();
  for (std::size_t i = 0; i < n; ++i) r[i] = record{keys[i], values[i]};
  std::sort(r, r + n, record_less);
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = r[i].key;
    values[i] = r[i].value;
  }
  return status::ok;
}

}  // namespace tavix::filum
