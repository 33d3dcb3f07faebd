// Golden-output check: a fixed set of library calls whose outputs (status,
// appended coordinates, indices, parameters, sizes, metrics) are hashed
// bit for bit. Optimisations must leave every hash unchanged.
//
//   filum_golden                 prints "name hash" for every call
//   filum_golden --check FILE    compares with FILE; exit 1 on any difference
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "golden/golden_cases.h"

int main(int argc, char** argv) {
  auto const& cases = filum_golden::all_cases();
  if (argc == 1) {
    for (auto const& c : cases) std::printf("%s %016llx\n", c.name.c_str(),
                                            static_cast<unsigned long long>(c.run()));
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "--check") != 0) {
    std::fprintf(stderr, "usage: %s [--check FILE]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  std::map<std::string, std::string> expected;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name, hash;
    if (words >> name >> hash) expected[name] = hash;
  }
  int passed = 0, failed = 0;
  for (auto const& c : cases) {
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(c.run()));
    auto const it = expected.find(c.name);
    if (it == expected.end()) {
      std::printf("NEW      %s %s\n", c.name.c_str(), hash);
      ++failed;
    } else if (it->second != hash) {
      std::printf("CHANGED  %s %s (expected %s)\n", c.name.c_str(), hash, it->second.c_str());
      ++failed;
    } else {
      ++passed;
    }
  }
  for (auto const& [name, hash] : expected) {
    bool found = false;
    for (auto const& c : cases) found = found || c.name == name;
    if (!found) {
      std::printf("MISSING  %s\n", name.c_str());
      ++failed;
    }
  }
  std::printf("golden: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
