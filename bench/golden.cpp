// Golden-output check: a fixed set of library calls whose outputs (status,
// appended coordinates, indices, parameters, sizes, metrics) are recorded.
//
//   filum_golden                  prints "name hash" for every call
//   filum_golden --check FILE     compares the hashes with FILE (bit for bit);
//                                 exit 1 on any difference
//   filum_golden --values         prints every output value (the values file,
//                                 kept as bench/golden_values.txt.gz)
//   filum_golden --within FILE    compares with a values file (read through
//                                 gzip -dc when its name ends in .gz): counts, indices
//                                 and statuses identical, real outputs within
//                                 the bound of their routine (see kBounds);
//                                 exit 1 on any difference beyond it
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "golden/golden_cases.h"

namespace {

using filum_golden::Case;
using filum_golden::Record;

/// The default bound: real outputs may move by 1e-12 of their scale (see
/// filum_golden::Chunk), some thousand units in the last place, room for a
/// reordered sum or a different but equally accurate formula, far below any
/// change of behaviour.
constexpr double kDefaultBound = 1e-12;

/// Routines held to another bound, by the prefix of their case names.
struct Bound {
  char const* prefix;
  double relative;
};
constexpr Bound kBounds[] = {
    {"", kDefaultBound},
};

double bound_for(std::string const& name) {
  double b = kDefaultBound;
  std::size_t longest = 0;
  for (Bound const& x : kBounds) {
    std::size_t const n = std::strlen(x.prefix);
    if (n >= longest && name.compare(0, n, x.prefix) == 0) b = x.relative, longest = n;
  }
  return b;
}

std::string hex(std::uint64_t h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

int print_hashes(std::vector<Case> const& cases) {
  for (auto const& c : cases) std::printf("%s %s\n", c.name.c_str(), hex(c.run().hash()).c_str());
  return 0;
}

int print_values(std::vector<Case> const& cases) {
  for (auto const& c : cases) {
    Record const r = c.run();
    std::cout << "case " << c.name << ' ' << hex(r.hash()) << ' ' << r.chunks().size() << '\n';
    r.write(std::cout);
  }
  return std::cout ? 0 : 2;
}

/// Reports the cases missing from `cases` or absent from `expected`; returns
/// how many there are.
template <class Map>
int report_unmatched(std::vector<Case> const& cases, Map const& expected) {
  int failed = 0;
  for (auto const& c : cases)
    if (expected.find(c.name) == expected.end()) {
      std::printf("NEW      %s\n", c.name.c_str());
      ++failed;
    }
  for (auto const& entry : expected) {
    bool found = false;
    for (auto const& c : cases) found = found || c.name == entry.first;
    if (!found) {
      std::printf("MISSING  %s\n", entry.first.c_str());
      ++failed;
    }
  }
  return failed;
}

int check_hashes(std::vector<Case> const& cases, std::ifstream& in) {
  std::map<std::string, std::string> expected;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name, hash;
    if (words >> name >> hash) expected[name] = hash;
  }
  int passed = 0, failed = report_unmatched(cases, expected);
  for (auto const& c : cases) {
    auto const it = expected.find(c.name);
    if (it == expected.end()) continue;
    std::string const hash = hex(c.run().hash());
    if (it->second != hash) {
      std::printf("CHANGED  %s %s (expected %s)\n", c.name.c_str(), hash.c_str(),
                  it->second.c_str());
      ++failed;
    } else {
      ++passed;
    }
  }
  std::printf("golden: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

int check_values(std::vector<Case> const& cases, std::istream& in) {
  std::map<std::string, Record> expected;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word, name, hash;
    std::size_t count = 0;
    Record r;
    if (!(words >> word >> name >> hash >> count) || word != "case" || !r.read(in, count)) {
      std::fprintf(stderr, "malformed values file near case '%s'\n", name.c_str());
      return 2;
    }
    expected[name] = std::move(r);
  }
  int identical = 0, within = 0, failed = report_unmatched(cases, expected);
  for (auto const& c : cases) {
    auto const it = expected.find(c.name);
    if (it == expected.end()) continue;
    Record const now = c.run();
    auto const d = filum_golden::compare(it->second, now);
    double const bound = bound_for(c.name);
    if (!d.same_shape) {
      std::printf("CHANGED  %s: %s\n", c.name.c_str(), d.where.c_str());
      ++failed;
    } else if (d.largest_relative > bound) {
      std::printf("BEYOND   %s: relative difference %.3g > %.3g\n", c.name.c_str(),
                  d.largest_relative, bound);
      ++failed;
    } else if (d.largest_relative > 0) {
      std::printf("WITHIN   %s: relative difference %.3g <= %.3g\n", c.name.c_str(),
                  d.largest_relative, bound);
      ++within;
    } else {
      ++identical;
    }
  }
  std::printf("golden: %d identical, %d within their bound, %d failed\n", identical, within,
              failed);
  return failed == 0 ? 0 : 1;
}

bool ends_with(std::string const& s, char const* tail) {
  std::size_t const n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

/// The values file is some 7 MB of text, 2.8 MB compressed: it is kept
/// compressed and read through gzip, which every Debian system has.
bool decompress(std::string const& file, std::stringstream& text) {
  std::string command = "gzip -dc '";
  for (char ch : file) command += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  command += "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.write(buf, n);
  return pclose(pipe) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto const& cases = filum_golden::all_cases();
  if (argc == 1) return print_hashes(cases);
  if (argc == 2 && std::strcmp(argv[1], "--values") == 0) return print_values(cases);
  bool const hashes = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  bool const values = argc == 3 && std::strcmp(argv[1], "--within") == 0;
  if (!hashes && !values) {
    std::fprintf(stderr, "usage: %s [--check HASHES | --values | --within VALUES]\n", argv[0]);
    return 2;
  }
  std::string const file = argv[2];
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return 2;
  }
  if (hashes) return check_hashes(cases, in);
  if (!ends_with(file, ".gz")) return check_values(cases, in);
  std::stringstream text;
  if (!decompress(file, text)) {
    std::fprintf(stderr, "cannot decompress %s with gzip -dc\n", file.c_str());
    return 2;
  }
  return check_values(cases, text);
}
