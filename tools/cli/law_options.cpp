// The distribution-law options that filum straight --from/--to, filum line
// and filum spline share: which law the options name, its count before it
// is solved (for --max-elements), and its rejections and solved quantities
// in the command line's words.
#include <filum_laws.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "run.h"

namespace filum_cli {

namespace lib = tavix::filum;

std::vector<OptionSpec> law_options(char const* needs) {
  return {
      {"first-size", 0, "H", "geometric law: the first cell, growing by --growth", Value::real,
       needs},
      {"growth", 0, "R",
       "growth ratio bound of --first-size (the least count whose ratio does not exceed it); "
       "with --tanh the bound on neighbouring ratios (default 1.2)",
       Value::real, needs},
      {"tanh", 0, "H0,H1", "two-sided tanh law: first and last cells exactly H0 and H1",
       Value::text, needs},
      {"bump", 0, "C", "bump law with --elements N: end size over middle size C", Value::real,
       needs},
      {"cosine", 0, nullptr, "cosine (Chebyshev) law with --elements N", Value::flag, needs},
  };
}

namespace {

// The count that --elements gives, or 0 when it is not given.
bool read_elements(Arguments const& args, lib::distribution_law& law, std::string& error) {
  if (!args.count("elements", law.count, error)) return false;
  if (args.has("elements") && law.count == 0) {
    error = "--elements must be at least 1";
    return false;
  }
  return true;
}

// A value given as 0 would read as "not given": -1 is refused alike.
double given(Arguments const& args, char const* name, double value) {
  return args.has(name) && value == 0 ? -1 : value;
}

}  // namespace

bool read_law(Arguments const& args, bool segment, lib::distribution_law& law, std::string& error) {
  int const laws =
      args.has("first-size") + args.has("tanh") + args.has("bump") + args.has("cosine");
  if (laws > 1) {
    error = "give one law: --first-size, --tanh, --bump or --cosine";
    return false;
  }
  if (!read_elements(args, law, error)) return false;
  if (segment && args.has("max-size") && !args.has("first-size")) {
    error = "--max-size applies with --first-size only";
    return false;
  }
  if (args.has("growth") && !args.has("first-size") && !args.has("tanh")) {
    error = "--growth applies with --first-size (the growth ratio) or --tanh (its bound)";
    return false;
  }
  if (args.has("first-size")) {
    law.kind = lib::law_kind::geometric;
    if (!args.number("first-size", law.first, error) || !args.number("growth", law.ratio, error) ||
        !args.number("max-size", law.max_size, error))
      return false;
    law.ratio = given(args, "growth", law.ratio);
  } else if (args.has("tanh")) {
    law.kind = lib::law_kind::tanh;
    std::vector<double> ends;
    if (!args.vector("tanh", ends, 2, error) || !args.number("growth", law.ratio, error))
      return false;
    law.first = ends[0];
    law.last = ends[1];
    law.ratio = given(args, "growth", law.ratio);
  } else if (args.has("bump") || args.has("cosine")) {
    law.kind = args.has("bump") ? lib::law_kind::bump : lib::law_kind::cosine;
    if (!args.has("elements")) {
      error = std::string(args.has("bump") ? "--bump" : "--cosine") + " needs --elements N";
      return false;
    }
    if (!args.number("bump", law.coefficient, error)) return false;
  } else if (segment || args.has("elements")) {
    // A segment is uniform by --elements or --size; a curve by --elements.
    law.kind = lib::law_kind::uniform;
    if (segment) {
      if (!args.number("size", law.size, error)) return false;
      law.size = given(args, "size", law.size);
    }
    if (!args.has("elements") && !args.has("size")) {
      error = "give a law (--first-size, --tanh, --bump, --cosine), --elements N or --size H";
      return false;
    }
  }
  return true;
}

namespace {

// Cells of a geometric progression from h0 by the ratio r until they fill
// `length` (r > 1): the least n with h0 (r^n - 1) / (r - 1) >= length.
double geometric_cells(double length, double h0, double r) {
  if (!(r > 1)) return length / h0;
  return std::ceil(std::log1p(length * (r - 1) / h0) / std::log(r));
}

}  // namespace

double law_count(double length, lib::distribution_law const& law) {
  if (law.count != 0) return law.count;
  switch (law.kind) {
    case lib::law_kind::uniform:
      return law.size > 0 ? std::round(length / law.size) : 0;
    case lib::law_kind::geometric: {
      if (!(law.first > 0) || !(law.ratio >= 1)) return 0;  // the law reports the field
      if (!(law.max_size < length) || !(law.max_size > law.first))
        return geometric_cells(length, law.first, law.ratio);
      // Cells grow until the largest size, then stay at it.
      double const grow =
          std::max(0.0, std::ceil(std::log(law.max_size / law.first) / std::log(law.ratio)));
      double const grown = law.first * (std::pow(law.ratio, grow) - 1) / (law.ratio - 1);
      if (!(grown < length)) return geometric_cells(length, law.first, law.ratio);
      return grow + (length - grown) / law.max_size;
    }
    case lib::law_kind::tanh: {
      // At least as many cells as two geometric progressions of the bound
      // from both ends, meeting in the middle.
      double const bound = law.ratio > 1 ? law.ratio : 1.2;
      if (!(law.first > 0) || !(law.last > 0)) return 0;
      return geometric_cells(length / 2, law.first, bound) +
             geometric_cells(length / 2, law.last, bound);
    }
    default:
      return 0;
  }
}

std::string law_status_text(int status) {
  std::string const option = filum_tool::curve_status_option(status);
  if (option.empty()) return "";
  return option + ": " + filum_tool::curve_status_problem(status);
}

std::string law_report_note(lib::law_report const& r) {
  char text[200];
  std::snprintf(text, sizeof text, "law: %u elements, ratio %.10g, first %.10g, last %.10g",
                r.cells, r.ratio, r.first, r.last);
  return text;
}

}  // namespace filum_cli
