/*
 * Turns JSON text into a NurbsInput, checking shape and number types but not whether the values
 * make a valid curve. read_nurbs parses the text and hands the document to walk, which sends each
 * member to the helper for its type. The helpers share one Problem: the first failure writes its
 * text and returns false, and that false passes straight up. Only read_nurbs adds the input's name
 * to the message and touches the caller's object.
 */
#include "nurbs_reader.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "json_fault.h"

namespace filum_tool {
namespace {

using json = nlohmann::json;

// The first problem met, with the member it belongs to.
struct Problem {
  std::string text;
  // Returns false so that a helper can record the problem and leave in one statement.
  bool fail(std::string const& where, std::string const& what) {
    text = where + ": " + what;
    return false;
  }
};

std::string storage_problem() { return "storage could not be had"; }

/// A JSON array of numbers into `out`.
bool numbers(json const& a, std::string const& where, tavix::dense1D<double, 8>& out,
             Problem& problem) {
  if (!a.is_array()) return problem.fail(where, "expected an array of numbers");
  if (!out.resize(a.size())) return problem.fail(where, storage_problem());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].is_number())
      return problem.fail(where + "[" + std::to_string(i) + "]", "expected a number");
    out[i] = a[i].get<double>();
  }
  return true;
}

// Only JSON integers pass: 3 is taken, 3.0 is a floating-point number and is refused. The unsigned
// case is tested apart, because a value above the signed 64-bit range would change when read as
// signed.
bool degree_of(json const& p, int& degree, Problem& problem) {
  // An integer the file gives beyond an int's range would wrap into some
  // other degree.
  bool const fits = (p.is_number_unsigned() && p.get<std::uint64_t>() <= INT_MAX) ||
                    (p.is_number_integer() && !p.is_number_unsigned() &&
                     p.get<std::int64_t>() >= INT_MIN && p.get<std::int64_t>() <= INT_MAX);
  if (!fits) return problem.fail("degree", "expected an integer");
  degree = static_cast<int>(p.get<std::int64_t>());
  return true;
}

/// Points of 2 or 3 numbers each, as columns of `out`.
bool points_of(json const& cp, tavix::dense2D<double>& out, Problem& problem) {
  // The emptiness test must come before cp[0], which may not be read on an empty array. The first
  // point then fixes the dimension for the rest.
  if (!cp.is_array() || cp.empty() || !cp[0].is_array())
    return problem.fail("control_points", "expected an array of points [x, y] or [x, y, z]");
  std::size_t const dim = cp[0].size();
  if (dim != 2 && dim != 3) return problem.fail("control_points[0]", "expected 2 or 3 coordinates");
  if (!out.resize(dim, cp.size())) return problem.fail("control_points", storage_problem());
  for (std::size_t j = 0; j < cp.size(); ++j) {
    std::string const where = "control_points[" + std::to_string(j) + "]";
    json const& point = cp[j];
    if (!point.is_array() || point.size() != dim)
      return problem.fail(where,
                          "expected " + std::to_string(dim) + " coordinates, as the first point");
    for (std::size_t i = 0; i < dim; ++i) {
      if (!point[i].is_number())
        return problem.fail(where + "[" + std::to_string(i) + "]", "expected a number");
      out(i, j) = point[i].get<double>();
    }
  }
  return true;
}

bool walk(json const& doc, NurbsInput& in, Problem& problem) {
  if (!doc.is_object()) {
    problem.text = "expected an object with degree, knots, control_points and weights";
    return false;
  }
  // Checked up front because at() below would throw on a missing member.
  for (char const* member : {"degree", "knots", "control_points"})
    if (!doc.contains(member)) {
      problem.text = std::string("missing member \"") + member + "\"";
      return false;
    }
  if (!degree_of(doc.at("degree"), in.degree, problem)) return false;
  if (!numbers(doc.at("knots"), "knots", in.knots, problem)) return false;
  if (!points_of(doc.at("control_points"), in.control_points, problem)) return false;
  // An absent or null member leaves its array as it was in the fresh NurbsInput.
  for (auto [member, out] : {std::pair{"weights", &in.weights}, std::pair{"breaks", &in.breaks}}) {
    auto const v = doc.find(member);
    if (v != doc.end() && !v->is_null() && !numbers(*v, member, *out, problem)) return false;
  }
  return true;
}

}  // namespace

bool read_nurbs(std::string const& text, std::string const& name, NurbsInput& input,
                std::string& error) {
  // With exceptions off, a syntax error gives a discarded value instead of a throw.
  json const doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = json_syntax_error(text, name);
    return false;
  }
  // Filled apart and moved over only on success, so a failure halfway leaves the caller's input
  // alone.
  NurbsInput read;
  Problem problem;
  if (!walk(doc, read, problem)) {
    error = name + ": " + problem.text;
    return false;
  }
  input = std::move(read);
  return true;
}

}  // namespace filum_tool
