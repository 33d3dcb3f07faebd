// The outputs of one golden call: an FNV-1a hash of every output bit for bit,
// and the values themselves, so that a later run can be compared either
// exactly (the hash) or within a tolerance (the values).
#pragma once

#include <tavix/dense.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace filum_golden {

/// One output as it was recorded: its kind, its shape and its values.
/// `exact` outputs (statuses, indices, shapes of integer containers) must be
/// identical; `real` ones are compared against the largest magnitude of the
/// whole output (coordinates against the extent of the model, parameters
/// against their range); `metric` ones against the largest entry of their
/// own column, so that every metric is held to its own norm, however small it
/// is next to the others.
struct Chunk {
  enum class Kind : char { exact = 'i', real = 'r', metric = 'm' };
  Kind kind = Kind::exact;
  std::size_t rows = 0, cols = 0;
  std::vector<std::int64_t> integers;  // exact
  std::vector<double> reals;           // real, metric (column by column)
};

class Record {
 public:
  Record& add(int v);
  Record& add(double v);
  Record& add(std::size_t v);
  Record& add(tavix::dense1D<unsigned int, 8> const& v);
  Record& add(tavix::dense1D<double, 8> const& v);
  Record& add(tavix::dense2D<unsigned int> const& m);
  Record& add(tavix::dense2D<double> const& m);
  /// A matrix of packed symmetric metrics, one per column.
  Record& metrics(tavix::dense2D<double> const& m);

  std::uint64_t hash() const { return h_; }
  std::vector<Chunk> const& chunks() const { return chunks_; }

  /// One line per chunk, as read back by `read`.
  void write(std::ostream& out) const;
  /// Reads the chunk lines written by `write` for one case; false on a
  /// malformed line.
  bool read(std::istream& in, std::size_t count);

 private:
  Record& bytes(void const* p, std::size_t n);
  template <class T>
  Record& matrix(tavix::dense2D<T> const& m, Chunk::Kind kind);

  std::uint64_t h_ = 14695981039346656037ull;
  std::vector<Chunk> chunks_;
};

/// How far a run is from its recorded values.
struct Difference {
  bool same_shape = true;         // chunk count, kinds, shapes and exact values
  std::string where;              // the first exact difference, when not same_shape
  double largest_relative = 0.0;  // over every real entry, against its scale
};

/// Compares `now` with `recorded`: exact chunks entry by entry, real and
/// metric entries as |now - recorded| / scale (scale as in Chunk; an entry
/// whose scale is 0 must be 0). NaN matches NaN, an infinity only itself.
Difference compare(Record const& recorded, Record const& now);

}  // namespace filum_golden
