// The allocation-failure sweep: run one call again and again on a fresh
// fixture, making the 1st, 2nd, 3rd, ... storage allocation of the call fail,
// until a run completes without reaching the failing allocation.
//
// A run whose failing allocation was reached must either return -199 with
// every output as on entry (shape, leading dimension and bytes; a call that
// grew one output before another failed to grow may have moved the first
// one's storage, which a caller cannot tell from its contents), or
// return 0 with the very outputs of an undisturbed run (a failed reservation
// the call could work around). It must never return 0 with less work done,
// and the storage in use after the fixture is gone must be what it was
// before it was made (no leak through the failure path).
#pragma once

#include <gtest/gtest.h>
#include <tavix/dense.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace filum_test {

/// A flat record of containers: shapes (with the leading dimension) and
/// values, and with `storage` also where their elements live.
class Digest {
 public:
  explicit Digest(bool storage) : storage_(storage) {}

  template <class T, int A>
  Digest& add(tavix::dense1D<T, A> const& v) {
    put(static_cast<double>(v.size()));
    if (storage_) put_pointer(v.data());
    for (std::size_t i = 0; i < v.size(); ++i) put_bits(v[i]);
    return *this;
  }
  template <class T>
  Digest& add(tavix::dense2D<T> const& m) {
    put(static_cast<double>(m.rows()));
    put(static_cast<double>(m.cols()));
    put(static_cast<double>(m.ld()));
    if (storage_) put_pointer(m.data());
    for (std::size_t j = 0; j < m.cols(); ++j)
      for (std::size_t i = 0; i < m.rows(); ++i) put_bits(m(i, j));
    return *this;
  }
  template <int N>
  Digest& add(tavix::vector_fixed<double, N> const& v) {
    for (int i = 0; i < N; ++i) put_bits(v[i]);
    return *this;
  }
  Digest& add(double x) {
    put_bits(x);
    return *this;
  }
  Digest& add(int x) {
    put(x);
    return *this;
  }

  bool operator==(Digest const& o) const { return words_ == o.words_; }
  /// Where two digests first differ, for the failure message.
  std::size_t first_difference(Digest const& o) const {
    std::size_t k = 0;
    while (k < words_.size() && k < o.words_.size() && words_[k] == o.words_[k]) ++k;
    return k;
  }
  bool operator!=(Digest const& o) const { return !(*this == o); }
  std::size_t words() const { return words_.size(); }

 private:
  void put(double x) { put_bits(x); }
  void put_pointer(void const* p) {
    words_.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)));
  }
  template <class T>
  void put_bits(T const& x) {
    std::uint64_t w = 0;
    std::memcpy(&w, &x, sizeof(T) < sizeof(w) ? sizeof(T) : sizeof(w));
    words_.push_back(w);
  }

  bool storage_;
  std::vector<std::uint64_t> words_;
};

/// What a sweep saw: the number of allocation points of the call (the k
/// whose failure the call reached) and how many of them it worked around.
struct SweepResult {
  std::uint64_t points = 0;
  std::uint64_t absorbed = 0;
};

/// No partial result: a failed call leaves every output as it was.
struct Untouched {};

/// Sweeps the allocations of `call(fixture)` over fresh fixtures from
/// `make()`. `outputs(fixture, digest)` adds every output of the call to the
/// digest. `partial(after, pristine)`, where given, judges a -199 run instead
/// of the untouched check: for calls documented to leave a partial result.
template <class Make, class Call, class Outputs, class Partial = Untouched>
SweepResult sweep_allocations(Make make, Call call, Outputs outputs,
                              Partial partial = Partial()) {
  namespace nt = tavix::numera::testing;
  SweepResult result;
  Digest reference(false);
  {
    auto f = make();
    int const status = call(f);
    EXPECT_EQ(status, 0) << "the undisturbed run must succeed";
    outputs(f, reference);
  }
  // A bound far above any call of this library on a small fixture, so that a
  // call that allocates without end fails the test instead of hanging it.
  constexpr std::uint64_t kMostPoints = 1u << 20;
  for (std::uint64_t k = 1; k <= kMostPoints; ++k) {
    std::uint64_t const held = nt::bytes_in_use();
    bool reached = false;
    {
      auto f = make();
      Digest before(false);
      outputs(f, before);
      nt::fail_allocation_at(k);
      int const status = call(f);
      reached = nt::allocation_count() >= k;
      nt::fail_allocation_at(0);
      SCOPED_TRACE(::testing::Message() << "allocation " << k << " failed");
      if (!reached) {
        EXPECT_EQ(status, 0);
      } else if (status == 0) {
        Digest after(false);
        outputs(f, after);
        EXPECT_TRUE(after == reference) << "success reported for work not done (word "
                                        << after.first_difference(reference) << ")";
        ++result.absorbed;
      } else {
        EXPECT_EQ(status, -199);
        if constexpr (std::is_same<Partial, Untouched>::value) {
          Digest after(false);
          outputs(f, after);
          EXPECT_TRUE(after == before) << "outputs changed by a failed call (word "
                                       << after.first_difference(before) << ")";
        } else {
          auto pristine = make();
          EXPECT_TRUE(partial(f, pristine));
        }
      }
    }
    EXPECT_EQ(nt::bytes_in_use(), held) << "storage leaked with allocation " << k
                                        << " failing";
    if (!reached) {
      result.points = k - 1;
      return result;
    }
    if (::testing::Test::HasFailure()) {
      result.points = k;
      return result;
    }
  }
  ADD_FAILURE() << "the call kept allocating past " << kMostPoints << " points";
  return result;
}

}  // namespace filum_test
