// The status table against the contracts of include/filum.h and
// include/filum_curves.h: every row is a status its function declares,
// every declared status has a row, each command-line row names the argument
// at its status's position in an overload that the header declares and
// belongs to a form with that status, and the rows of one form stand
// together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string function, form;
  int status;
  std::string argument;
};

std::vector<Row> const kStatusRows = {
#define FILUM_STATUS(function, form, status, argument, reason) {#function, form, status, argument},
#include "frame/status_table.def"
};

std::vector<Row> const kCxxRows = {
#define FILUM_CXX_STATUS(function, status, argument, reason) {#function, "", status, argument},
#include "frame/status_table.def"
};

struct Borrowed {
  std::string function;
  int first, last;
  std::string from;
};

std::vector<Borrowed> const kBorrowed = {
#define FILUM_STATUS_FROM(function, first, last, from) {#function, first, last, #from},
#include "frame/status_table.def"
};

struct CurveToolRow {
  int status;
  std::string option;
};

std::vector<CurveToolRow> const kCurveToolRows = {
#define FILUM_TOOL_CURVE_STATUS(status, option, reason) {status, option},
#include "frame/status_table.def"
};

struct ToolForm {
  std::string call, function, form, parameters;
};

std::vector<ToolForm> const kToolForms = {
#define FILUM_TOOL_FORM(call, function, form, parameters) \
  {#call, #function, form, parameters},
#include "frame/status_table.def"
};

struct ToolRow {
  std::string call;
  int status;
  std::string argument;
};

std::vector<ToolRow> const kToolRows = {
#define FILUM_TOOL_STATUS(call, status, argument, reason) {#call, status, argument},
#include "frame/status_table.def"
};

/// What the public header declares of one exported function: the statuses
/// of its @retval lines and the parameter names of each overload.
struct Declared {
  std::set<int> statuses;
  /// The statuses inside a declared range "-301 .. -316" other than its
  /// ends: a family of codes of which a function need not return each.
  std::set<int> within_ranges;
  std::vector<std::vector<std::string>> overloads;
};

std::string identifier_at_end(std::string text) {
  std::size_t const eq = text.find('=');
  if (eq != std::string::npos) text.erase(eq);
  std::size_t end = text.size();
  while (end > 0 && !(std::isalnum(static_cast<unsigned char>(text[end - 1])) ||
                      text[end - 1] == '_'))
    --end;
  std::size_t begin = end;
  while (begin > 0 &&
         (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '_'))
    --begin;
  return text.substr(begin, end - begin);
}

/// The parameter names of a declaration "... name(type a, type<b, c> d = 0)".
std::vector<std::string> parameter_names(std::string const& declaration) {
  std::vector<std::string> names;
  std::size_t const open = declaration.find('(');
  std::string current;
  int depth = 0;
  for (std::size_t k = open + 1; k < declaration.size(); ++k) {
    char const c = declaration[k];
    bool const closes_list = c == ')' && depth == 0;
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || (c == ')' && !closes_list)) --depth;
    if ((c == ',' && depth == 0) || closes_list) {
      if (!identifier_at_end(current).empty()) names.push_back(identifier_at_end(current));
      current.clear();
      if (c == ')') break;
      continue;
    }
    current += c;
  }
  return names;
}

/// The statuses of one "@retval -2, -3, -4  reason" or "@retval -301 ..
/// -316, -4  reason" line: the listed codes and range ends in `codes`, the
/// codes strictly inside a range in `inner`.
void add_retval_codes(std::string const& line, std::set<int>& codes, std::set<int>& inner) {
  std::size_t k = line.find("@retval");
  if (k == std::string::npos) return;
  k += 7;
  auto read_code = [&](long& code) {
    while (k < line.size() && line[k] == ' ') ++k;
    char* end = nullptr;
    code = std::strtol(line.c_str() + k, &end, 10);
    if (end == line.c_str() + k) return false;
    k = static_cast<std::size_t>(end - line.c_str());
    return true;
  };
  while (true) {
    long code = 0;
    if (!read_code(code)) return;
    codes.insert(static_cast<int>(code));
    if (line.compare(k, 4, " .. ") == 0) {
      k += 3;
      long last = 0;
      if (!read_code(last)) return;
      codes.insert(static_cast<int>(last));
      for (long c = std::min(code, last) + 1; c < std::max(code, last); ++c)
        inner.insert(static_cast<int>(c));
    }
    if (k >= line.size() || line[k] != ',') return;
    ++k;
  }
}

/// The path of a public header beside include/filum.h.
std::string public_header(std::string const& name) {
  std::string const main = FILUM_PUBLIC_HEADER;
  return main.substr(0, main.rfind('/') + 1) + name;
}

void read_header(std::string const& path, std::map<std::string, Declared>& declared) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::set<int> comment_codes, inner_codes;
  std::string line, declaration;
  while (std::getline(in, line)) {
    std::string const trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (!declaration.empty() || trimmed.rfind("FILUM_API", 0) == 0) {
      declaration += " " + trimmed;
      if (declaration.find(';') == std::string::npos && declaration.find('{') == std::string::npos)
        continue;
      std::string const name = identifier_at_end(declaration.substr(0, declaration.find('(')));
      Declared& d = declared[name];
      d.statuses.insert(comment_codes.begin(), comment_codes.end());
      d.within_ranges.insert(inner_codes.begin(), inner_codes.end());
      d.overloads.push_back(parameter_names(declaration));
      declaration.clear();
      comment_codes.clear();
      inner_codes.clear();
      continue;
    }
    if (trimmed.rfind("///", 0) == 0) {
      add_retval_codes(trimmed, comment_codes, inner_codes);
    } else {
      comment_codes.clear();
      inner_codes.clear();
    }
  }
}

std::map<std::string, Declared> read_headers() {
  std::map<std::string, Declared> declared;
  read_header(FILUM_PUBLIC_HEADER, declared);
  read_header(public_header("filum_curves.h"), declared);
  return declared;
}

std::map<std::string, Declared> const& header() {
  static std::map<std::string, Declared> const declared = read_headers();
  return declared;
}

bool declares(std::string const& function, int status) {
  auto const it = header().find(function);
  return it != header().end() && (it->second.statuses.count(status) != 0 ||
                                  it->second.within_ranges.count(status) != 0);
}

bool has_row(std::string const& function, int status) {
  auto const of = [&](Row const& r) { return r.function == function && r.status == status; };
  return std::any_of(kStatusRows.begin(), kStatusRows.end(), of) ||
         std::any_of(kCxxRows.begin(), kCxxRows.end(), of);
}

/// A row of its own, or one of the function whose statuses it passes on.
bool has_row_or_borrows_one(std::string const& function, int status) {
  if (has_row(function, status)) return true;
  for (Borrowed const& b : kBorrowed)
    if (b.function == function && status <= b.first && status >= b.last &&
        has_row(b.from, status))
      return true;
  return false;
}

/// True when some overload of `function` has `argument` at the 1-based
/// position -status.
bool names_the_argument(std::string const& function, int status, std::string const& argument) {
  auto const it = header().find(function);
  if (it == header().end()) return false;
  std::size_t const position = static_cast<std::size_t>(-status);
  for (auto const& names : it->second.overloads)
    if (names.size() >= position && names[position - 1] == argument) return true;
  return false;
}

ToolForm const* form_of(std::string const& call) {
  for (ToolForm const& f : kToolForms)
    if (f.call == call) return &f;
  return nullptr;
}

constexpr int network_status_sample = -350;

TEST(StatusTable, HeaderIsRead) {
  // The reading itself, on declarations whose contracts are known.
  ASSERT_TRUE(header().count("curvatures"));
  EXPECT_EQ(header().at("curvatures").statuses, (std::set<int>{0, -1, -2, -199}));
  EXPECT_TRUE(declares("mesh_straight", -4)) << "a line listing several codes";
  EXPECT_EQ(header().at("mesh_line").overloads.size(), 4u);
  EXPECT_TRUE(names_the_argument("extrude_translate", -3, "V"));
  EXPECT_FALSE(names_the_argument("extrude_translate", -3, "h0"));
  // The second header, with its ranges: their ends must have rows, the
  // codes between them may.
  ASSERT_TRUE(header().count("mesh_network"));
  EXPECT_TRUE(declares("mesh_network", network_status_sample));
  EXPECT_TRUE(header().at("mesh_curve").statuses.count(-316));
  EXPECT_TRUE(header().at("mesh_curve").within_ranges.count(-314));
  EXPECT_TRUE(header().at("mesh_curve").statuses.count(-29));
}

TEST(StatusTable, EveryRowIsADeclaredStatusOfItsFunction) {
  for (auto const* rows : {&kStatusRows, &kCxxRows})
    for (Row const& row : *rows) {
      SCOPED_TRACE(row.function + " " + row.form + " " + std::to_string(row.status));
      EXPECT_LT(row.status, 0);
      EXPECT_TRUE(declares(row.function, row.status));
    }
  for (ToolRow const& row : kToolRows) {
    SCOPED_TRACE(row.call + " " + std::to_string(row.status));
    ToolForm const* form = form_of(row.call);
    ASSERT_NE(form, nullptr) << "a call without a form";
    EXPECT_TRUE(declares(form->function, row.status));
  }
}

TEST(StatusTable, EveryDeclaredRejectionHasARow) {
  // -199 (storage) is one status for every function; its rows are optional.
  for (auto const& [function, declared] : header())
    for (int status : declared.statuses) {
      if (status >= 0 || status == -199) continue;
      SCOPED_TRACE(function + " " + std::to_string(status));
      EXPECT_TRUE(has_row_or_borrows_one(function, status));
    }
}

TEST(StatusTable, BorrowedRangesAreDeclaredByBoth) {
  for (Borrowed const& b : kBorrowed) {
    SCOPED_TRACE(b.function + " from " + b.from);
    EXPECT_TRUE(declares(b.function, b.first));
    EXPECT_TRUE(declares(b.function, b.last));
    EXPECT_TRUE(has_row(b.from, b.first));
    EXPECT_TRUE(has_row(b.from, b.last));
  }
}

TEST(StatusTable, CurveCommandRowsHaveACurveRow) {
  // The command line's words stand beside the module's for the same status.
  for (CurveToolRow const& row : kCurveToolRows) {
    SCOPED_TRACE(row.option + " " + std::to_string(row.status));
    EXPECT_TRUE(has_row("mesh_curve", row.status));
    EXPECT_FALSE(row.option.empty());
  }
}

TEST(StatusTable, CxxRowsNameTheArgumentAtTheirPosition) {
  for (Row const& row : kCxxRows) {
    SCOPED_TRACE(row.function + " " + std::to_string(row.status) + " " + row.argument);
    EXPECT_TRUE(names_the_argument(row.function, row.status, row.argument));
  }
}

TEST(StatusTable, ToolFormsAreDeclaredOverloads) {
  for (ToolForm const& form : kToolForms) {
    SCOPED_TRACE(form.call);
    auto const it = header().find(form.function);
    ASSERT_NE(it, header().end());
    std::vector<std::string> const names = parameter_names("(" + form.parameters + ")");
    auto const& overloads = it->second.overloads;
    EXPECT_NE(std::find(overloads.begin(), overloads.end(), names), overloads.end())
        << form.parameters;
  }
}

TEST(StatusTable, ToolRowsNameTheArgumentAtTheirPosition) {
  // The message says "rejected argument 3 (sizes)": the status is minus the
  // position of the argument named, in the overload the tool calls.
  for (ToolRow const& row : kToolRows) {
    SCOPED_TRACE(row.call + " " + std::to_string(row.status) + " " + row.argument);
    ToolForm const* form = form_of(row.call);
    ASSERT_NE(form, nullptr);
    std::vector<std::string> const names = parameter_names("(" + form->parameters + ")");
    std::size_t const position = static_cast<std::size_t>(-row.status);
    ASSERT_LE(position, names.size());
    EXPECT_EQ(names[position - 1], row.argument);
  }
}

TEST(StatusTable, ToolRowsBelongToAFormWithTheirStatus) {
  for (ToolRow const& row : kToolRows) {
    SCOPED_TRACE(row.call + " " + std::to_string(row.status));
    ToolForm const* form = form_of(row.call);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(std::any_of(kStatusRows.begin(), kStatusRows.end(), [&](Row const& r) {
      return r.function == form->function && r.form == form->form && r.status == row.status;
    }));
  }
}

TEST(StatusTable, RowsOfOneFormStandTogether) {
  // A form's rows are read as one run: a form that came back after another
  // form of the same function would be listed twice.
  std::map<std::string, std::set<std::string>> closed;
  std::map<std::string, std::string> current;
  for (Row const& row : kStatusRows) {
    SCOPED_TRACE(row.function + " " + row.form);
    auto const it = current.find(row.function);
    if (it != current.end() && it->second == row.form) continue;
    if (it != current.end()) closed[row.function].insert(it->second);
    EXPECT_EQ(closed[row.function].count(row.form), 0u);
    current[row.function] = row.form;
  }
}

}  // namespace
