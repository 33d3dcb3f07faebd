// Where text that is not JSON breaks, found without any exception.
#pragma once

#include <nlohmann/json.hpp>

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

}  // namespace filum_tool
