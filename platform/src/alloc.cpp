// The one allocation function of the storage blocks, with the accounting and
// the fault switch that the tests use.
#include <tavix/numera.h>
#include <unistd.h>

#include <cstdlib>

namespace tavix::numera {
namespace {

// Each block carries its size in a 16-byte header so that the accounting
// can subtract it on release and the data stay 16-byte aligned.
constexpr std::size_t kHeader = 16;

std::atomic<std::uint64_t> g_attempts{0};
std::atomic<std::uint64_t> g_fail_at{0};
std::atomic<bool> g_fail_sticky{false};
std::atomic<std::uint64_t> g_in_use{0};
std::atomic<std::uint64_t> g_peak{0};

// A block larger than physical memory cannot be backed; refusing it up front
// turns an impossible request into a reported failure instead of a process
// killed later when the pages are touched.
std::size_t largest_block() noexcept {
  static std::size_t const limit = [] {
    long const pages = sysconf(_SC_PHYS_PAGES);
    long const page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return static_cast<std::size_t>(1) << 40;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
  }();
  return limit;
}

bool injected_failure() noexcept {
  std::uint64_t const n = g_attempts.fetch_add(1, std::memory_order_relaxed) + 1;
  std::uint64_t const k = g_fail_at.load(std::memory_order_relaxed);
  if (k == 0) return false;
  return n == k || (n > k && g_fail_sticky.load(std::memory_order_relaxed));
}

}  // namespace

void* __vector_num_alloc(std::size_t bytes) noexcept {
  if (injected_failure()) return nullptr;
  if (bytes > largest_block()) return nullptr;
  void* raw = std::malloc(bytes + kHeader);
  if (raw == nullptr) return nullptr;
  *static_cast<std::size_t*>(raw) = bytes;
  std::uint64_t const now = g_in_use.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::uint64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return static_cast<char*>(raw) + kHeader;
}

void __vector_num_free(void* p) noexcept {
  if (p == nullptr) return;
  void* raw = static_cast<char*>(p) - kHeader;
  g_in_use.fetch_sub(*static_cast<std::size_t*>(raw), std::memory_order_relaxed);
  std::free(raw);
}

namespace testing {

void fail_allocation_at(std::uint64_t k, bool sticky) noexcept {
  g_fail_sticky.store(sticky, std::memory_order_relaxed);
  g_attempts.store(0, std::memory_order_relaxed);
  g_fail_at.store(k, std::memory_order_relaxed);
}

std::uint64_t allocation_count() noexcept { return g_attempts.load(std::memory_order_relaxed); }

std::uint64_t bytes_in_use() noexcept { return g_in_use.load(std::memory_order_relaxed); }

std::uint64_t peak_bytes() noexcept { return g_peak.load(std::memory_order_relaxed); }

void reset_allocation_counters() noexcept {
  g_attempts.store(0, std::memory_order_relaxed);
  g_peak.store(g_in_use.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace testing
}  // namespace tavix::numera
