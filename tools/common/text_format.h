// Locale-independent number formatting for the writers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace filum_tool {

/// Shortest text that reads back to the same double.
inline std::string exact(double v) {
  char buf[32];
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

/// Text with a few significant digits, for pictures and reports.
inline std::string brief(double v, int digits = 4) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

}  // namespace filum_tool
