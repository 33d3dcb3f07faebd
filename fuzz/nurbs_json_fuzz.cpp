// The JSON reader of `filum nurbs` on any text: malformed JSON, members of
// the wrong type, missing or null members, points of mixed dimensions,
// numbers beyond a double or an int, deep nesting and long arrays. A refusal
// leaves the caller's input as it was and names its place: file, line and
// column for text that is not JSON, the member for JSON that is not a NURBS
// object. What it accepts has the shapes it promises, and make_nurbs judges
// it without harm.
#include <filum_parametric.h>

#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.h"
#include "nurbs_reader.h"

using namespace filum_fuzz;

namespace {

constexpr char kName[] = "curve.json";

/// "curve.json:LINE:COLUMN: " followed by a complaint.
bool names_line_and_column(std::string const& e) {
  std::size_t i = std::strlen(kName);
  if (e.compare(0, i, kName) != 0 || i >= e.size() || e[i] != ':') return false;
  for (int field = 0; field < 2; ++field) {
    std::size_t const start = ++i;
    while (i < e.size() && std::isdigit(static_cast<unsigned char>(e[i]))) ++i;
    if (i == start || i >= e.size() || e[i] != ':') return false;
  }
  return e.size() > i + 2;
}

/// "curve.json: " and a member of the object, or what the object lacks.
bool names_member(std::string const& e) {
  std::string const head = std::string(kName) + ": ";
  if (e.compare(0, head.size(), head) != 0) return false;
  for (char const* member : {"degree", "knots", "control_points", "weights", "breaks",
                             "expected an object", "missing member"})
    if (e.compare(head.size(), std::strlen(member), member) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  filum_tool::NurbsInput in;
  in.degree = 77;
  in.knots = tavix::dense1D<double, 8>(2, 0.25);
  Snapshot const knots0(in.knots), points0(in.control_points), weights0(in.weights),
      breaks0(in.breaks);
  std::string error;
  bool const ok = filum_tool::read_nurbs(text, kName, in, error);
  if (!ok) {
    FUZZ_REQUIRE(in.degree == 77 && knots0.unchanged() && points0.unchanged() &&
                     weights0.unchanged() && breaks0.unchanged(),
                 "the input changed on a refusal");
    bool const json = nlohmann::json::accept(text);
    FUZZ_REQUIRE(json ? names_member(error) : names_line_and_column(error),
                 "message names no place: %s", error.c_str());
    return 0;
  }
  FUZZ_REQUIRE(error.empty(), "an error on success: %s", error.c_str());
  std::size_t const dim = in.control_points.rows();
  FUZZ_REQUIRE((dim == 2 || dim == 3) && in.control_points.cols() >= 1, "%zu x %zu points", dim,
               in.control_points.cols());
  tavix::filum::nurbs_curve curve;
  int const status =
      tavix::filum::make_nurbs(in.degree, in.knots, in.control_points, in.weights, curve);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -199}), "make_nurbs status %d", status);
  return 0;
}
