/*
 * Records the outputs of a call in two forms at once, a running hash of their bytes and a list of
 * chunks with their values, and compares two such records. Every add or metrics call updates both
 * forms, so the order of the calls matters: it changes the hash, and compare pairs chunks by
 * position. write and read carry the chunks through text, one line each, without the hash. compare
 * uses the chunks alone: integers must be equal, while reals give a largest relative difference
 * that the caller can judge.
 */
#include "golden/record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

namespace filum_golden {

// Takes each byte in with an xor and then a multiplication that wraps modulo 2^64. It sees the raw
// memory, so the result depends on byte order and on the width of the types; 0.0 and -0.0 hash
// differently although compare treats them as equal.
Record& Record::bytes(void const* p, std::size_t n) {
  auto const* b = static_cast<unsigned char const*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    h_ ^= b[i];
    h_ *= 1099511628211ull;
  }
  return *this;
}

Record& Record::add(int v) {
  chunks_.push_back({Chunk::Kind::exact, 1, 1, {v}, {}});
  return bytes(&v, sizeof v);
}

Record& Record::add(double v) {
  chunks_.push_back({Chunk::Kind::real, 1, 1, {}, {v}});
  return bytes(&v, sizeof v);
}

Record& Record::add(std::size_t v) {
  chunks_.push_back({Chunk::Kind::exact, 1, 1, {static_cast<std::int64_t>(v)}, {}});
  return bytes(&v, sizeof v);
}

// The hash covers the size before the entries, as it always has, so that the
// hashes recorded before the values were kept stay valid.
Record& Record::add(tavix::dense1D<unsigned int, 8> const& v) {
  std::size_t const n = v.size();
  bytes(&n, sizeof n);
  Chunk c{Chunk::Kind::exact, n, 1, {}, {}};
  c.integers.assign(v.begin(), v.end());
  chunks_.push_back(std::move(c));
  // An empty vector still changes the hash through its size and still adds a chunk, so later
  // outputs keep their positions.
  return n == 0 ? *this : bytes(v.data(), n * sizeof(unsigned int));
}

Record& Record::add(tavix::dense1D<double, 8> const& v) {
  std::size_t const n = v.size();
  bytes(&n, sizeof n);
  Chunk c{Chunk::Kind::real, n, 1, {}, {}};
  c.reals.assign(v.begin(), v.end());
  chunks_.push_back(std::move(c));
  return n == 0 ? *this : bytes(v.data(), n * sizeof(double));
}

// The kind is not hashed, so add and metrics give the same hash for the same matrix and differ
// only in how compare scales it. Entries are taken column by column, which is the layout compare
// relies on when it steps through a metric by its row count.
template <class T>
Record& Record::matrix(tavix::dense2D<T> const& m, Chunk::Kind kind) {
  std::size_t const rows = m.rows(), cols = m.cols();
  bytes(&rows, sizeof rows).bytes(&cols, sizeof cols);
  Chunk c{kind, rows, cols, {}, {}};
  for (std::size_t j = 0; j < cols && rows > 0; ++j) {
    bytes(m.col(j), rows * sizeof(T));
    if constexpr (std::is_same_v<T, double>)
      c.reals.insert(c.reals.end(), m.col(j), m.col(j) + rows);
    else
      c.integers.insert(c.integers.end(), m.col(j), m.col(j) + rows);
  }
  chunks_.push_back(std::move(c));
  return *this;
}

Record& Record::add(tavix::dense2D<unsigned int> const& m) { return matrix(m, Chunk::Kind::exact); }
Record& Record::add(tavix::dense2D<double> const& m) { return matrix(m, Chunk::Kind::real); }
Record& Record::metrics(tavix::dense2D<double> const& m) { return matrix(m, Chunk::Kind::metric); }

// A line holds the kind letter, rows, columns and then the values; a status of 0 becomes "i 1 1
// 0". The longest real, with its leading space, sign and exponent, takes 25 characters, so it fits
// buf with its terminator.
void Record::write(std::ostream& out) const {
  char buf[32];
  for (Chunk const& c : chunks_) {
    out << static_cast<char>(c.kind) << ' ' << c.rows << ' ' << c.cols;
    for (std::int64_t v : c.integers) out << ' ' << v;
    for (double v : c.reals) {
      // 17 significant digits read back to the same double.
      std::snprintf(buf, sizeof buf, " %.17g", v);
      out << buf;
    }
    out << '\n';
  }
}

namespace {

// Stream extraction into a double does not accept the "nan" and "inf" that write can produce,
// hence the detour through a word and strtod. The whole word must be consumed: "1.5x" is refused.
bool read_real(std::istream& in, double& v) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  v = std::strtod(word.c_str(), &end);  // reads "nan", "inf" and "-inf" too
  return end != word.c_str() && *end == '\0';
}

}  // namespace

// Replaces the chunks but leaves the hash as it was, so hash() says nothing about values read this
// way. Exactly count lines are consumed on success; on failure the chunks read before the bad line
// remain.
bool Record::read(std::istream& in, std::size_t count) {
  chunks_.clear();
  for (std::size_t k = 0; k < count; ++k) {
    std::string line;
    if (!std::getline(in, line)) return false;
    std::istringstream words(line);
    char kind = 0;
    Chunk c;
    if (!(words >> kind >> c.rows >> c.cols)) return false;
    // The letter is checked before the cast, since a cast from any other character would give a
    // Kind that no code here handles.
    if (kind != 'i' && kind != 'r' && kind != 'm') return false;
    c.kind = static_cast<Chunk::Kind>(kind);
    std::size_t const n = c.rows * c.cols;
    for (std::size_t i = 0; i < n; ++i) {
      if (c.kind == Chunk::Kind::exact) {
        std::int64_t v;
        if (!(words >> v)) return false;
        c.integers.push_back(v);
      } else {
        double v;
        if (!read_real(words, v)) return false;
        c.reals.push_back(v);
      }
    }
    chunks_.push_back(std::move(c));
  }
  return true;
}

namespace {

/// |now - was| / scale, with NaN matching NaN and an infinity only itself
/// (both give 0 when they match and infinity when they do not).
double relative_difference(double was, double now, double scale) {
  // These tests must precede the subtraction. Two infinities of the same sign would subtract to
  // NaN, and std::max in compare would drop a NaN second argument, so a mismatch could pass
  // unnoticed.
  if (std::isnan(was) || std::isnan(now))
    return std::isnan(was) && std::isnan(now) ? 0.0 : HUGE_VAL;
  if (std::isinf(was) || std::isinf(now)) return was == now ? 0.0 : HUGE_VAL;
  double const d = std::fabs(now - was);
  // Equal values return before the scale is looked at, so an output that is all zeros gives 0
  // rather than 0 / 0.
  if (d == 0) return 0.0;
  return scale > 0 ? d / scale : HUGE_VAL;
}

double largest_finite_magnitude(double const* v, std::size_t n) {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (std::isfinite(v[i])) s = std::max(s, std::fabs(v[i]));
  return s;
}

}  // namespace

// Stops at the first difference in shape or integers, so largest_relative then covers only the
// chunks before it. The scale comes from the recorded values, which makes the order of the
// arguments matter.
Difference compare(Record const& recorded, Record const& now) {
  Difference d;
  auto const& a = recorded.chunks();
  auto const& b = now.chunks();
  if (a.size() != b.size()) {
    d.same_shape = false;
    d.where = "output count " + std::to_string(b.size()) + ", recorded " + std::to_string(a.size());
    return d;
  }
  for (std::size_t k = 0; k < a.size(); ++k) {
    Chunk const& x = a[k];
    Chunk const& y = b[k];
    std::string const at = "output " + std::to_string(k);
    if (x.kind != y.kind || x.rows != y.rows || x.cols != y.cols) {
      d.same_shape = false;
      d.where = at + ": shape " + std::to_string(y.rows) + "x" + std::to_string(y.cols) +
                ", recorded " + std::to_string(x.rows) + "x" + std::to_string(x.cols);
      return d;
    }
    if (x.kind == Chunk::Kind::exact) {
      // Only the first range has an end here; the shape test above is what keeps the second from
      // being read past its own.
      auto const m = std::mismatch(x.integers.begin(), x.integers.end(), y.integers.begin());
      if (m.first != x.integers.end()) {
        d.same_shape = false;
        d.where = at + " entry " + std::to_string(m.first - x.integers.begin()) + ": " +
                  std::to_string(*m.second) + ", recorded " + std::to_string(*m.first);
        return d;
      }
      continue;
    }
    // A metric is held to its own column; anything else to the whole output.
    std::size_t const group = x.kind == Chunk::Kind::metric ? x.rows : x.reals.size();
    for (std::size_t g = 0; g < x.reals.size(); g += group) {
      double const scale = largest_finite_magnitude(x.reals.data() + g, group);
      for (std::size_t i = g; i < g + group; ++i)
        d.largest_relative =
            std::max(d.largest_relative, relative_difference(x.reals[i], y.reals[i], scale));
    }
  }
  return d;
}

}  // namespace filum_golden
