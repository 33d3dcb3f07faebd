// Where text that is not JSON breaks, found without any exception, and the
// message that names the place.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <string>

namespace filum_tool {

/// A handler for a second parse of text that failed to parse: it accepts every
/// event and keeps only the parser's complaint and where it stopped.
struct json_fault : nlohmann::json_sax<nlohmann::json> {
  std::size_t position = 0;  // characters read, the one the parser stopped at included
  std::string message;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, string_t const&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t at, std::string const&,
                   nlohmann::detail::exception const& ex) override {
    position = at;
    message = ex.what();
    return false;
  }
};

/// "NAME:LINE:COLUMN: problem" for `text` that json::parse refused (without
/// exceptions, comments not allowed), at the character where the parser
/// stopped (for a bad number, its last character). The text gets a second
/// pass whose handler only keeps the parser's complaint.
inline std::string json_syntax_error(std::string const& text, std::string const& name) {
  json_fault handler;
  nlohmann::json::sax_parse(text, &handler);
  std::size_t line = 1, column = 1;
  std::size_t const end = std::min(handler.position > 0 ? handler.position - 1 : 0, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  // The parser's words without its own code and location.
  std::string problem = handler.message;
  std::size_t const bracket = problem.find("] ");
  if (bracket != std::string::npos) problem.erase(0, bracket + 2);
  if (problem.rfind("parse error", 0) == 0) {
    std::size_t const colon = problem.find(": ");
    if (colon != std::string::npos) problem.erase(0, colon + 2);
  }
  if (problem.empty()) problem = "not valid JSON";
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + problem;
}

}  // namespace filum_tool
