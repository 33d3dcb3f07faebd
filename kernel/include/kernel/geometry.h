// Measures of node coordinates that every layer shares. The distance sums the
// squared differences in coordinate order before the root, so every caller
// measures a segment to the same last bit.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace tavix::filum::detail {

/// True when a chordal tolerance can be verified on coordinates of largest
/// magnitude `largest`: none is asked (not > 0), or it is at least 64 units
/// in the last place of that magnitude, which leaves room for the rounding
/// of every measure. A tolerance below it could only be chased by splitting
/// edges on rounding noise until storage ran out.
inline bool resolvable_tolerance(double tolerance, double largest) {
  return !(tolerance > 0) || tolerance >= 64 * std::numeric_limits<double>::epsilon() * largest;
}

/// True when numbers of magnitude up to `largest` square and sum without
/// overflow or underflow: 0, or between 1e-150 and 1e150.
inline bool squares_are_safe(double largest) {
  return largest == 0 || (largest >= 1e-150 && largest <= 1e150);
}

/// The binary exponent that brings `largest` into [0.5, 1) (std::ldexp by
/// it is exact): 0 for 0, an infinity or NaN, which no shift can scale.
inline int unit_shift(double largest) {
  if (!(largest > 0) || !(largest <= std::numeric_limits<double>::max())) return 0;
  int e = 0;
  (void)std::frexp(largest, &e);
  return -e;
}

/// The binary exponent by which entries of magnitude up to `largest` are
/// shifted before a product is formed that stays finite and normal only for
/// entries between 1 / bound and bound (1e150 for squares, 1e75 for their
/// products): 0 inside (plain arithmetic, to the last bit), unit_shift out.
inline int shift_beyond(double largest, double bound) {
  bool const inside = largest == 0 || (largest >= 1 / bound && largest <= bound);
  return inside ? 0 : unit_shift(largest);
}

/// x times 2^shift, exact; x itself, without a call, for a shift of 0 (the
/// measures of ordinary curves shift nothing).
inline double shifted(double x, int shift) { return shift == 0 ? x : std::ldexp(x, shift); }

/// shift_beyond for squares and their sums.
inline int square_shift(double largest) { return shift_beyond(largest, 1e150); }

/// Euclidean norm of the n entries of v. A sum of squares outside 1e-290 ..
/// 1e290 may have underflowed or overflowed: the entries are then shifted
/// near 1 and summed again, so a vector of 1e-300 or 1e300 keeps its true
/// length; otherwise the plain sum of squares, to the bit.
inline double vector_norm(double const* v, std::size_t n) {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += v[i] * v[i];
  if (s >= 1e-290 && s <= 1e290) return std::sqrt(s);
  double largest = 0;
  for (std::size_t i = 0; i < n; ++i) largest = std::fabs(v[i]) > largest ? std::fabs(v[i]) : largest;
  int const shift = unit_shift(largest);
  if (shift == 0) return std::sqrt(s);
  s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double const x = std::ldexp(v[i], shift);
    s += x * x;
  }
  return std::ldexp(std::sqrt(s), -shift);
}

/// Distance between two points of n coordinates, free of overflow and
/// underflow as vector_norm is (n at most 3).
inline double scaled_distance(double const* a, double const* b, std::size_t n) {
  double d[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n && i < 3; ++i) d[i] = b[i] - a[i];
  return vector_norm(d, n < 3 ? n : 3);
}

/// Euclidean distance between two points of `dim` coordinates.
template <int dim>
double distance(double const* a, double const* b) {
  double s = 0;
  for (int i = 0; i < dim; ++i) s += (b[i] - a[i]) * (b[i] - a[i]);
  return std::sqrt(s);
}

/// The same for a number of coordinates known only at run time.
inline double distance(double const* a, double const* b, std::size_t rows) {
  double s = 0;
  for (std::size_t i = 0; i < rows; ++i) s += (b[i] - a[i]) * (b[i] - a[i]);
  return std::sqrt(s);
}

/// The point at the fraction w of the segment from a to b: a + (b - a) w.
/// A difference that overflows (nodes near opposite largest doubles), or a
/// point that does, is blended as (1 - w) a + w b instead, which stays finite.
template <int dim>
void point_at_fraction(double const* a, double const* b, double w, double* point) {
  for (int i = 0; i < dim; ++i) {
    double const d = b[i] - a[i];
    double const x = std::isinf(d) ? (1 - w) * a[i] + w * b[i] : a[i] + d * w;
    point[i] =
        std::isinf(x) && !std::isinf(a[i]) && !std::isinf(b[i]) ? (1 - w) * a[i] + w * b[i] : x;
  }
}

/// Distances from points to one closed segment [a, b]: to the foot of the
/// point on the segment's line when it falls between a and b, else to the
/// nearer end; a segment of length 0 is its node. The segment's difference
/// is taken once, so measuring many points against one segment costs a few
/// operations each. Differences whose squares would overflow or underflow
/// (beyond 1e150 or below 1e-150) are scaled by the largest of them first, so
/// coordinates near the largest double still give their true distance.
template <int dim>
class segment_gauge {
 public:
  segment_gauge(double const* a, double const* b) : a_(a) {
    double largest = 0;
    for (int i = 0; i < dim; ++i) {
      ab_[i] = b[i] - a[i];
      len2_ += ab_[i] * ab_[i];
      largest = std::fabs(ab_[i]) > largest ? std::fabs(ab_[i]) : largest;
    }
    tame_ = is_tame(largest);
  }

  double distance_to(double const* q) const {
    double aq[dim];
    double largest = 0;
    for (int i = 0; i < dim; ++i) {
      aq[i] = q[i] - a_[i];
      largest = std::fabs(aq[i]) > largest ? std::fabs(aq[i]) : largest;
    }
    if (tame_ && is_tame(largest)) return foot_distance(aq, ab_, len2_);
    // Scale both differences by their largest entry; nothing to scale when
    // there is no difference, or when one is infinite or NaN.
    double scale = largest;
    for (int i = 0; i < dim; ++i) scale = std::fabs(ab_[i]) > scale ? std::fabs(ab_[i]) : scale;
    if (!(scale > 0) || !(scale <= std::numeric_limits<double>::max())) return scale;
    double ab[dim], len2 = 0;
    for (int i = 0; i < dim; ++i) {
      aq[i] /= scale;
      ab[i] = ab_[i] / scale;
      len2 += ab[i] * ab[i];
    }
    return scale * foot_distance(aq, ab, len2);
  }

 private:
  static bool is_tame(double largest) { return squares_are_safe(largest); }
  static double foot_distance(double const* aq, double const* ab, double len2) {
    double dot = 0;
    for (int i = 0; i < dim; ++i) dot += aq[i] * ab[i];
    double t = len2 > 0 ? dot / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double s = 0;
    for (int i = 0; i < dim; ++i) {
      double const r = aq[i] - t * ab[i];
      s += r * r;
    }
    return std::sqrt(s);
  }

  double const* a_;
  double ab_[dim];
  double len2_ = 0;
  bool tame_ = true;
};

/// Distance from q to the closed segment [a, b] (see segment_gauge).
template <int dim>
double segment_distance(double const* q, double const* a, double const* b) {
  return segment_gauge<dim>(a, b).distance_to(q);
}

/// Entries of a symmetric dim x dim metric stored packed: its lower triangle,
/// 3 in 2D and 6 in 3D.
template <int dim>
constexpr int packed_size = dim*(dim + 1) / 2;

/// The same for a dimension known only at run time.
constexpr std::size_t packed_rows(std::size_t dim) { return dim * (dim + 1) / 2; }

}  // namespace tavix::filum::detail
