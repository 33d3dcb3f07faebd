/*
 * Turns command-line arguments into named values, checked against a table of option specs, and
 * prints that same table as help. Parsing files each value as text under the option's long name,
 * then validates them all in a second pass. The typed getters convert the stored text again on
 * request, leaving the caller's variable alone when the option is absent, so defaults are set
 * before the call. Repeated options are all kept and checked, but the getters read the last one.
 */
#include "options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace filum_cli {
namespace {

// The result points into specs and is valid only as long as that vector is unchanged. Names must
// match in full; abbreviations are not accepted.
OptionSpec const* find_long(std::vector<OptionSpec> const& specs, std::string const& name) {
  for (OptionSpec const& s : specs)
    if (name == s.name) return &s;
  return nullptr;
}

OptionSpec const* find_short(std::vector<OptionSpec> const& specs, char c) {
  for (OptionSpec const& s : specs)
    if (s.short_name == c) return &s;
  return nullptr;
}

bool to_double(std::string const& text, double& value) {
  char const* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  double const v = std::strtod(begin, &end);
  // Refuses text with no number, trailing characters such as "3mm", and out-of-range values such
  // as "1e999". The words "inf" and "nan" do convert, which is why callers test isfinite as well.
  if (end == begin || *end != '\0' || errno == ERANGE) return false;
  value = v;
  return true;
}

bool to_count(std::string const& text, unsigned int& value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long const v = std::strtoull(text.c_str(), &end, 10);
  // The first character must be a digit because strtoull would skip blanks and accept a sign,
  // turning "-1" into a huge value. The upper limit matters where unsigned long long is wider than
  // unsigned int: 4294967296 is refused rather than cut to 0.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' ||
      errno == ERANGE || v > std::numeric_limits<unsigned int>::max())
    return false;
  value = static_cast<unsigned int>(v);
  return true;
}

// Breaks `text` into lines of at most `width` columns, continuing at column
// `indent`.
std::string wrap(std::string const& text, std::size_t indent, std::size_t width) {
  std::string out, word;
  // Starts at indent because the caller has already filled the columns to its left.
  std::size_t column = indent;
  auto flush = [&]() {
    if (word.empty()) return;
    // The extra 1 is the separating space. With indent 30 and width 79 a line holds 49 characters;
    // a longer word is never split and simply overruns.
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    word.clear();
  };
  for (char c : text) {
    if (c == ' ')
      flush();
    else
      word += c;
  }
  // The last word has no space after it to trigger the flush.
  flush();
  return out;
}

}  // namespace

bool Arguments::parse(int argc, char** argv, int first, std::vector<OptionSpec> const& specs,
                      std::string& error) {
  for (int i = first; i < argc; ++i) {
    std::string const arg = argv[i];
    OptionSpec const* spec = nullptr;
    std::string value;
    bool inline_value = false;
    // The length test leaves a bare "--" to the short-option branch below.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string name = arg.substr(2);
      // Only the first '=' separates, so a value may itself contain '='. "--name=" gives an empty
      // value and does not consume the next argument.
      std::size_t const eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inline_value = true;
      }
      spec = find_long(specs, name);
      if (!spec) {
        error = "unknown option '--" + name + "'";
        return false;
      }
    } else if (arg.size() == 2 && arg[0] == '-' &&
               !std::isdigit(static_cast<unsigned char>(arg[1]))) {
      spec = find_short(specs, arg[1]);
      if (!spec) {
        error = "unknown option '" + arg + "'";
        return false;
      }
    } else {
      positional_.push_back(arg);
      continue;
    }
    if (spec->kind == Value::flag) {
      if (inline_value) {
        error = "option '--" + std::string(spec->name) + "' takes no value";
        return false;
      }
      values_.emplace(spec->name, "");
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= argc) {
        error = "option '--" + std::string(spec->name) + "' needs a value (" + spec->value + ")";
        return false;
      }
      // The next argument is taken whatever it looks like, which lets a negative number follow an
      // option but also means a following option name is swallowed as the value.
      value = argv[++i];
    }
    values_.emplace(spec->name, value);
  }
  // Waits until everything is stored, because an option may come before the one it needs.
  return check_values(specs, error);
}

bool Arguments::check_values(std::vector<OptionSpec> const& specs, std::string& error) const {
  // Walks the specs, not the command line, so with several mistakes the one earliest in the table
  // is reported.
  for (OptionSpec const& s : specs) {
    if (!has(s.name)) continue;
    for (std::string const& v : all(s.name))
      if (!check_value(s, v, error)) return false;
    if (s.needs && !has(s.needs)) {
      error = "--" + std::string(s.name) + " does nothing without --" + s.needs;
      return false;
    }
  }
  return true;
}

bool check_value(OptionSpec const& spec, std::string const& value, std::string& error) {
  std::string const head = "--" + std::string(spec.name) + ": '" + value + "' is not ";
  switch (spec.kind) {
    case Value::flag:
    case Value::text:
      return true;
    case Value::real:
    case Value::positive:
    case Value::non_negative: {
      double v = 0;
      if (!to_double(value, v) || !std::isfinite(v)) {
        error = head + "a finite number";
        return false;
      }
      if (spec.kind == Value::positive && !(v > 0)) {
        error = head + "a positive number";
        return false;
      }
      if (spec.kind == Value::non_negative && !(v >= 0)) {
        error = head + "a number >= 0";
        return false;
      }
      return true;
    }
    case Value::count:
    case Value::count0: {
      unsigned int n = 0;
      bool const low_ok = spec.kind == Value::count0;
      // Both kinds share the upper limit and differ only in whether 0 is accepted.
      if (!to_count(value, n) || (n == 0 && !low_ok)) {
        error = head + (low_ok ? "a whole number from 0 to 4294967295"
                               : "a whole number from 1 to 4294967295");
        return false;
      }
      return true;
    }
  }
  return true;
}

std::vector<std::string> Arguments::all(std::string const& name) const {
  std::vector<std::string> r;
  auto const range = values_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) r.push_back(it->second);
  return r;
}

std::string const& Arguments::text(std::string const& name) const {
  // Gives the returned reference something lasting to point to when the option is absent.
  static std::string const none;
  auto const range = values_.equal_range(name);
  if (range.first == range.second) return none;
  auto last = range.second;
  // Equal keys keep their insertion order, so the last entry is the one given last. The step back
  // is valid because the range was just found non-empty.
  return (--last)->second;
}

bool Arguments::number(std::string const& name, double& value, std::string& error) const {
  if (!has(name)) return true;
  // Text such as "inf" is written to value before being refused, so after a failure value must not
  // be used.
  if (!to_double(text(name), value) || !std::isfinite(value)) {
    error = "--" + name + ": '" + text(name) + "' is not a finite number";
    return false;
  }
  return true;
}

bool Arguments::count(std::string const& name, unsigned int& value, std::string& error) const {
  if (!has(name)) return true;
  if (!to_count(text(name), value)) {
    error = "--" + name + ": '" + text(name) + "' is not a whole number from 0 to 4294967295";
    return false;
  }
  return true;
}

bool Arguments::vector(std::string const& name, std::vector<double>& value, std::size_t n,
                       std::string& error) const {
  if (!has(name)) return true;
  std::string const& t = text(name);
  std::vector<double> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t const comma = t.find(',', start);
    double v;
    // Empty pieces are kept, so "1,,2" and "1,2," fail as not being numbers instead of being
    // shortened.
    std::string const piece =
        t.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!to_double(piece, v) || !std::isfinite(v)) {
      error = "--" + name + ": '" + piece + "' is not a finite number";
      return false;
    }
    parts.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // n = 0 means a point or direction of either dimension: 2 or 3 numbers.
  bool const ok = n ? parts.size() == n : (parts.size() == 2 || parts.size() == 3);
  if (!ok) {
    error = "--" + name + ": expected " +
            (n ? std::to_string(n) + " comma-separated numbers"
               : std::string("2 or 3 comma-separated numbers")) +
            ", found " + std::to_string(parts.size());
    return false;
  }
  // Assigned only once every piece and the number of pieces are accepted, so a failure leaves the
  // caller's vector as it was.
  value = parts;
  return true;
}

std::string format_options(std::vector<OptionSpec> const& specs) {
  std::string out;
  for (OptionSpec const& s : specs) {
    std::string left = "  ";
    // Four blanks stand in for "-x, ", keeping the long names aligned.
    left += s.short_name ? std::string("-") + s.short_name + ", " : std::string("    ");
    left += std::string("--") + s.name;
    if (s.value) left += std::string(" ") + s.value;
    std::string help = s.help;
    if (s.needs) help += std::string(" (needs --") + s.needs + ")";
    // Help starts at column 30. A left part of 30 or more characters would touch it, so the help
    // moves to the next line; either way wrap begins at the same column.
    if (left.size() < 30)
      left.resize(30, ' ');
    else
      left += "\n" + std::string(30, ' ');
    out += left + wrap(help, 30, 79) + "\n";
  }
  return out;
}

}  // namespace filum_cli
