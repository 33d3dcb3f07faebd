// A small command-line parser: long options with or without a value, short
// aliases, and positional arguments, with typed getters that explain bad
// values.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace filum_cli {

struct OptionSpec {
  char const* name;   ///< long name without the dashes, e.g. "size"
  char short_name;    ///< single-letter alias, or 0
  char const* value;  ///< name of the value shown in help, or nullptr for a flag
  char const* help;   ///< one line of help
};

class Arguments {
 public:
  /// Parses argv[first..argc-1] against `specs`. "--name value",
  /// "--name=value" and "-x value" are accepted. On failure returns false and
  /// sets `error`.
  bool parse(int argc, char** argv, int first, std::vector<OptionSpec> const& specs,
             std::string& error);

  bool has(std::string const& name) const { return values_.count(name) != 0; }
  /// Every value given for a repeatable option, in order.
  std::vector<std::string> all(std::string const& name) const;
  std::string const& text(std::string const& name) const;
  std::vector<std::string> const& positional() const { return positional_; }

  /// Typed values; each returns false with `error` naming the option when
  /// the value does not parse. A missing option leaves `value` unchanged.
  bool number(std::string const& name, double& value, std::string& error) const;
  bool count(std::string const& name, unsigned int& value, std::string& error) const;
  /// A comma-separated vector of exactly `n` numbers (n = 0: 2 or 3 numbers).
  bool vector(std::string const& name, std::vector<double>& value, std::size_t n,
              std::string& error) const;

 private:
  std::multimap<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

/// Prints option help lines, aligned.
std::string format_options(std::vector<OptionSpec> const& specs);

}  // namespace filum_cli
