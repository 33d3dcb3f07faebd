// A small command-line parser: long options with or without a value, short
// aliases, and positional arguments. Every option is declared once in a
// table row that says what its value must be and which option it needs, so
// that every option is checked by the same rules before any work starts.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace filum_cli {

/// What an option's value must be. Numbers are finite; counts are whole.
enum class Value {
  flag,          ///< no value
  text,          ///< any text; the command checks it
  real,          ///< a finite number
  positive,      ///< a finite number > 0
  non_negative,  ///< a finite number >= 0
  count,         ///< a whole number from 1 to 4294967295
  count0,        ///< a whole number from 0 to 4294967295
};

struct OptionSpec {
  char const* name;      ///< long name without the dashes, e.g. "size"
  char short_name;       ///< single-letter alias, or 0
  char const* value;     ///< name of the value shown in help, or nullptr for a flag
  char const* help;      ///< one line of help
  Value kind;            ///< what the value must be
  char const* needs;     ///< an option without which this one does nothing, or nullptr
};

class Arguments {
 public:
  /// Parses argv[first..argc-1] against `specs`. "--name value",
  /// "--name=value" and "-x value" are accepted; "-" alone is a positional
  /// argument (standard input). Every value is checked against its kind and
  /// every option against the one it needs. On failure returns false and
  /// sets `error` to a message that names the option.
  bool parse(int argc, char** argv, int first, std::vector<OptionSpec> const& specs,
             std::string& error);

  bool has(std::string const& name) const { return values_.count(name) != 0; }
  /// Every value given for a repeatable option, in order.
  std::vector<std::string> all(std::string const& name) const;
  std::string const& text(std::string const& name) const;
  std::vector<std::string> const& positional() const { return positional_; }

  /// Typed values of checked options. A missing option leaves `value`
  /// unchanged; a value that does not parse returns false with `error`.
  bool number(std::string const& name, double& value, std::string& error) const;
  bool count(std::string const& name, unsigned int& value, std::string& error) const;
  /// A comma-separated vector of exactly `n` numbers (n = 0: 2 or 3 numbers).
  bool vector(std::string const& name, std::vector<double>& value, std::size_t n,
              std::string& error) const;

 private:
  bool check_values(std::vector<OptionSpec> const& specs, std::string& error) const;

  std::multimap<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

/// Checks one value against `kind`; on failure returns false and sets
/// `error` to "--NAME: 'VALUE' is not ..." .
bool check_value(OptionSpec const& spec, std::string const& value, std::string& error);

/// Prints option help lines, aligned.
std::string format_options(std::vector<OptionSpec> const& specs);

}  // namespace filum_cli
