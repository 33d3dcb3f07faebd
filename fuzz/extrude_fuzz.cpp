// extrude_translate and extrude_rotate, all sixteen overloads, on hostile
// starts, vectors, centres, angles, counts and sizes.
#include <filum.h>

#include <cmath>

#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "kernel/size_laws.h"

using namespace filum_fuzz;

namespace {

// Decodes one extrusion call from the fuzzer's bytes, makes it and aborts when the result breaks a
// rule. The entry point reads a form byte and picks the dimension; run decodes the shared
// arguments, records pos and indices, then either calls a translation itself or hands over to the
// rotate overload for that dimension, which reads its centre and its angle or axis from the same
// input. Both paths yield a status, which decides the checks that apply. A call estimated as too
// costly yields kSkipped, a value outside every status list here, and ends unchecked.
constexpr int kSkipped = 1;

/// Elements of a path of length L graded from h0 to h1, as the sized forms
/// derive them.
bool sized_work_too_large(double L, double h0, double h1) {
  // A NaN estimate compares false in too_much_work, so that call still reaches the library, as
  // does one estimated at 2^32 elements or more.
  return too_much_work(tavix::filum::detail::normalized_edge_length(L, h0, h1));
}

/// The start point of a node form, or P0.
template <int dim>
tavix::vector_fixed<double, dim> start_of(tavix::dense2D<double> const& pos,
                                          tavix::vector_fixed<double, dim> const& P0,
                                          unsigned N0, bool from_point) {
  // The fallback keeps pos(i, N0) within the matrix. It affects only the length estimate: the
  // library still receives N0 as decoded, out of range or not.
  if (from_point || pos.rows() != static_cast<std::size_t>(dim) || N0 >= pos.cols()) return P0;
  tavix::vector_fixed<double, dim> S;
  for (int i = 0; i < dim; ++i) S[i] = pos(i, N0);
  return S;
}

template <int dim>
tavix::vector_fixed<double, dim> point(Input& in) {
  tavix::vector_fixed<double, dim> p;
  for (int i = 0; i < dim; ++i) p[i] = in.real();
  return p;
}

int rotate(tavix::dense2D<double>& pos, tavix::vector_fixed<double, 2> const& P0,
           unsigned N0, bool from_point, bool by_sizes, Input& in, unsigned nefs, double h0,
           double h1, bool even, tavix::dense1D<unsigned int, 8>& indices, bool& finite) {
  auto const C = point<2>(in);
  double const angle = in.real();
  finite = std::isfinite(C[0]) && std::isfinite(C[1]) && std::isfinite(angle);
  if (std::getenv("FUZZ_DEBUG"))
    std::fprintf(stderr, "C %.17g %.17g angle %.17g\n", C[0], C[1], angle);
  auto const S = start_of<2>(pos, P0, N0, from_point);
  // The arc length is the angle times the radius: with C at the origin, S = (3, 4) and an angle of
  // 2 it is 2 * 5 = 10.
  double const L = std::abs(angle) * std::hypot(S[0] - C[0], S[1] - C[1]);
  if (by_sizes && sized_work_too_large(L, h0, h1)) return kSkipped;
  using tavix::filum::extrude_rotate;
  if (from_point)
    return by_sizes ? extrude_rotate(pos, P0, C, angle, h0, h1, even, indices)
                    : extrude_rotate(pos, P0, C, angle, nefs, indices);
  return by_sizes ? extrude_rotate(pos, N0, C, angle, h0, h1, even, indices)
                  : extrude_rotate(pos, N0, C, angle, nefs, indices);
}

int rotate(tavix::dense2D<double>& pos, tavix::vector_fixed<double, 3> const& P0,
           unsigned N0, bool from_point, bool by_sizes, Input& in, unsigned nefs, double h0,
           double h1, bool even, tavix::dense1D<unsigned int, 8>& indices, bool& finite) {
  auto const C = point<3>(in);
  auto const W = point<3>(in);
  finite = true;
  for (int i = 0; i < 3; ++i) finite = finite && std::isfinite(C[i]) && std::isfinite(W[i]);
  if (std::getenv("FUZZ_DEBUG"))
    std::fprintf(stderr, "C %.17g %.17g %.17g W %.17g %.17g %.17g\n", C[0], C[1], C[2], W[0],
                 W[1], W[2]);
  auto const S = start_of<3>(pos, P0, N0, from_point);
  double const d[3] = {S[0] - C[0], S[1] - C[1], S[2] - C[2]};
  // The length of W x d is the length of W times the distance of S from the axis through C, so the
  // length of W acts as the angle. With W = (0, 0, 2) and d = (3, 4, 5) the product is (-8, 6, 0),
  // giving 10; the part of d along the axis drops out.
  double const L = std::sqrt(std::pow(W[1] * d[2] - W[2] * d[1], 2) +
                             std::pow(W[2] * d[0] - W[0] * d[2], 2) +
                             std::pow(W[0] * d[1] - W[1] * d[0], 2));
  if (by_sizes && sized_work_too_large(L, h0, h1)) return kSkipped;
  using tavix::filum::extrude_rotate;
  if (from_point)
    return by_sizes ? extrude_rotate(pos, P0, C, W, h0, h1, even, indices)
                    : extrude_rotate(pos, P0, C, W, nefs, indices);
  return by_sizes ? extrude_rotate(pos, N0, C, W, h0, h1, even, indices)
                  : extrude_rotate(pos, N0, C, W, nefs, indices);
}

template <int dim>
void run(Input& in, std::uint8_t form) {
  // About one input in eight may get a row count that does not match dim, to exercise the shape
  // check.
  std::size_t const rows = in.byte() < 32 ? in.dim() : dim;
  unsigned const nodes = in.small(6);
  tavix::dense2D<double> pos = in.coords(rows, nodes);
  tavix::dense1D<unsigned int, 8> indices;
  in.prefill(indices);
  bool const from_point = (form & 1) != 0, by_sizes = (form & 2) != 0;
  auto const P0 = point<dim>(in);
  unsigned const N0 = in.index(nodes);
  auto const V = point<dim>(in);
  unsigned const nefs = in.count(200);
  double const h0 = in.size(), h1 = in.size();
  bool const even = in.flag();

  // Both snapshots must follow the last change to pos and indices and precede the call, since they
  // compare storage pointers as well as bytes.
  Snapshot const pos_before(pos), indices_before(indices);
  std::size_t const c = pos.cols(), old = indices.size();
  auto const kept = values(indices);
  bool const rotation = (form & 8) != 0;
  int status;
  double length = 0;
  // This sums squares; the root is taken only where the translation's work is estimated, so V =
  // (3, 4) gives 25 here and a path of 5 there.
  for (int i = 0; i < dim; ++i) length += V[i] * V[i];
  // Finiteness has to be judged before the call, which may append to pos.
  bool finite_input = finite_values(pos) && std::isfinite(h0) && std::isfinite(h1);
  for (int i = 0; i < dim; ++i)
    finite_input = finite_input && std::isfinite(P0[i]) && std::isfinite(V[i]);
  bool rotation_finite = true;
  if (rotation)
    status = rotate(pos, P0, N0, from_point, by_sizes, in, nefs, h0, h1, even, indices,
                    rotation_finite);
  else if (by_sizes && sized_work_too_large(std::sqrt(length), h0, h1))
    status = kSkipped;
  else if (from_point)
    status = by_sizes ? tavix::filum::extrude_translate(pos, P0, V, h0, h1, even, indices)
                      : tavix::filum::extrude_translate(pos, P0, V, nefs, indices);
  else
    status = by_sizes ? tavix::filum::extrude_translate(pos, N0, V, h0, h1, even, indices)
                      : tavix::filum::extrude_translate(pos, N0, V, nefs, indices);

  if (status == kSkipped) return;
  // The rotation's sizes are arguments 5 and 6; its 3D node form with a
  // count of 0 is rejected with -5.
  if (by_sizes && rotation)
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -5, -6, -199}), "status %d", status);
  else if (by_sizes)
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -5, -199}), "status %d", status);
  else if (rotation && dim == 3 && !from_point && nefs == 0)
    FUZZ_REQUIRE(status == -5, "status %d", status);
  else  // a path of no length is -3 for the count forms too
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -199}), "status %d", status);
  // A count of 0 that succeeds has nothing to append, so it is held to the same rule as a refusal
  // and returns before the run checks, which demand at least one new index.
  if (status != 0 || (!by_sizes && nefs == 0)) {
    FUZZ_REQUIRE(pos_before.unchanged() && indices_before.unchanged(),
                 "outputs changed, status %d", status);
    return;
  }
  FUZZ_REQUIRE(prefix_kept(indices, kept), "existing indices changed");
  FUZZ_REQUIRE(pos.rows() == static_cast<std::size_t>(dim), "pos has %zu rows", pos.rows());
  std::size_t const added = pos.cols() - c;
  if (from_point) {
    // The start point becomes column c itself, so there is one more column than elements: with c =
    // 4 and three elements the run is 4, 5, 6, 7 and four columns are added.
    std::size_t const m = check_appended_run(indices, old, static_cast<unsigned>(c), c + 1);
    FUZZ_REQUIRE(added == m + 1, "%zu columns for %zu elements", added, m);
  } else {
    // The start node already exists, so only the other ends are new: with c = 4 and three elements
    // the run is N0, 4, 5, 6 and three columns are added.
    std::size_t const m = check_appended_run(indices, old, N0, c);
    FUZZ_REQUIRE(added == m, "%zu columns for %zu elements", added, m);
  }
  if (!by_sizes) FUZZ_REQUIRE(indices.size() - old == nefs + 1u, "count not kept");
  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "dim %d form %u nefs %u h %g %g P0", dim, form, nefs, h0, h1);
    for (int i = 0; i < dim; ++i) std::fprintf(stderr, " %.17g", P0[i]);
    std::fprintf(stderr, " V");
    for (int i = 0; i < dim; ++i) std::fprintf(stderr, " %.17g", V[i]);
    std::fprintf(stderr, "\nnew:");
    for (std::size_t j = c; j < pos.cols(); ++j)
      for (int i = 0; i < dim; ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\n");
  }
  // Only columns from c on are tested, and only when every decoded real was finite, since a NaN or
  // infinite argument may legitimately carry through.
  FUZZ_REQUIRE(!(finite_input && rotation_finite) || nan_free(pos, c),
               "NaN output from finite input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  // The low four bits select the overload: 1 starts from a point, 2 grades by sizes, 4 is 3D and 8
  // rotates. Form 11 = 8 + 2 + 1 is thus a 2D rotation from a point by sizes.
  std::uint8_t const form = in.byte();
  if (form & 4)
    run<3>(in, form);
  else
    run<2>(in, form);
  return 0;
}
