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

// The containers together may hold at most three quarters of physical
// memory. Beyond that a request would be promised by the kernel and the
// process killed later, when the pages are touched: refusing it up front
// turns a huge element count into a reported failure instead.
std::uint64_t physical_budget() noexcept {
  static std::uint64_t const limit = [] {
    long const pages = sysconf(_SC_PHYS_PAGES);
    long const page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return static_cast<std::uint64_t>(1) << 40;
    return static_cast<std::uint64_t>(pages) / 4 * 3 * static_cast<std::uint64_t>(page);
  }();
  return limit;
}

std::atomic<std::uint64_t> g_budget_override{0};

std::uint64_t current_budget() noexcept {
  std::uint64_t const forced = g_budget_override.load(std::memory_order_relaxed);
  return forced != 0 ? forced : physical_budget();
}

bool within_budget(std::size_t bytes) noexcept {
  std::uint64_t const budget = current_budget();
  return bytes <= budget && g_in_use.load(std::memory_order_relaxed) <= budget - bytes;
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
  if (!within_budget(bytes)) return nullptr;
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

void set_storage_budget(std::uint64_t bytes) noexcept {
  g_budget_override.store(bytes, std::memory_order_relaxed);
}

std::uint64_t storage_budget() noexcept { return current_budget(); }

void reset_allocation_counters() noexcept {
  g_attempts.store(0, std::memory_order_relaxed);
  g_peak.store(g_in_use.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace testing
}  // namespace tavix::numera
