// Structural checks of written files, shared by the writer and demo tests:
// each returns "" for a well-formed file, else the first problem found.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace filum_tool_test {

struct MshSummary {
  std::size_t nodes = 0, elements = 0;
};

/// Checks an MSH 4.1 ASCII text with nodes and 2-node line elements: the
/// version line, node blocks whose tags and coordinates are all there,
/// element blocks of type 1 whose nodes exist, and matching end markers.
inline std::string check_msh(std::string const& text, MshSummary* summary = nullptr) {
  std::istringstream in(text);
  std::string word;
  auto expect = [&](char const* marker) { return (in >> word) && word == marker; };
  if (!expect("$MeshFormat")) return "no $MeshFormat";
  std::string version;
  int file_type = -1, data_size = 0;
  if (!(in >> version >> file_type >> data_size) || version != "4.1" || file_type != 0)
    return "not MSH 4.1 ASCII";
  if (!expect("$EndMeshFormat")) return "no $EndMeshFormat";
  std::set<std::size_t> tags;
  MshSummary s;
  bool nodes_seen = false, elements_seen = false;
  while (in >> word) {
    if (word == "$Entities") {
      while ((in >> word) && word != "$EndEntities") {
      }
      if (word != "$EndEntities") return "no $EndEntities";
    } else if (word == "$Nodes") {
      std::size_t blocks, count, lo, hi;
      if (!(in >> blocks >> count >> lo >> hi)) return "bad $Nodes header";
      for (std::size_t b = 0; b < blocks; ++b) {
        int dim, tag, parametric;
        std::size_t n;
        if (!(in >> dim >> tag >> parametric >> n) || parametric != 0)
          return "bad node block header";
        std::vector<std::size_t> block_tags(n);
        for (std::size_t& t : block_tags)
          if (!(in >> t)) return "missing node tag";
        for (std::size_t k = 0; k < 3 * n; ++k) {
          double c;
          if (!(in >> c)) return "missing node coordinate";
        }
        for (std::size_t t : block_tags) {
          if (t < lo || t > hi) return "node tag outside the declared range";
          if (!tags.insert(t).second) return "node tag given twice";
        }
      }
      if (tags.size() != count) return "node count differs from the header";
      if (!expect("$EndNodes")) return "no $EndNodes";
      s.nodes = count;
      nodes_seen = true;
    } else if (word == "$Elements") {
      std::size_t blocks, count, lo, hi, seen = 0;
      if (!(in >> blocks >> count >> lo >> hi)) return "bad $Elements header";
      for (std::size_t b = 0; b < blocks; ++b) {
        int dim, tag, type;
        std::size_t n;
        if (!(in >> dim >> tag >> type >> n)) return "bad element block header";
        if (type != 1 || dim != 1) return "element block is not of 2-node lines";
        for (std::size_t e = 0; e < n; ++e, ++seen) {
          std::size_t t, a, c;
          if (!(in >> t >> a >> c)) return "missing element data";
          if (t < lo || t > hi) return "element tag outside the declared range";
          if (!tags.count(a) || !tags.count(c)) return "element refers to a missing node";
        }
      }
      if (seen != count) return "element count differs from the header";
      if (!expect("$EndElements")) return "no $EndElements";
      s.elements = count;
      elements_seen = true;
    } else if (word == "$NodeData") {
      while ((in >> word) && word != "$EndNodeData") {
      }
      if (word != "$EndNodeData") return "no $EndNodeData";
    } else {
      return "unexpected text '" + word + "'";
    }
  }
  if (!nodes_seen || !elements_seen) return "no $Nodes or no $Elements section";
  if (summary) *summary = s;
  return "";
}

/// Runs a shell command; its output (standard output and standard error)
/// goes to `output` when given. Returns its exit status, -1 when it did not
/// exit.
inline int shell(std::string const& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    if (output) output->append(buf, n);
  int const raw = pclose(pipe);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The first python3 on PATH that imports meshio: the system's packages may
// sit behind another interpreter that comes first.
inline std::string meshio_python() {
  std::string out;
  if (shell("for p in $(which -a python3); do \"$p\" -c 'import meshio' 2>/dev/null && "
            "printf '%s' \"$p\" && break; done",
            &out) != 0)
    return "";
  return out;
}

/// "" when rsvg-convert renders the SVG file at `path` (to a PNG beside it),
/// else what went wrong.
inline std::string render_problem(std::string const& path) {
  if (shell("command -v rsvg-convert") != 0) return "rsvg-convert is not installed";
  std::string out;
  if (shell("rsvg-convert -o '" + path + ".png' '" + path + "'", &out) != 0)
    return "rsvg-convert failed: " + out;
  return "";
}

/// The node coordinates of an MSH 4.1 or 2.2 ASCII text, in file order.
inline std::vector<std::array<double, 3>> msh_nodes(std::string const& text) {
  std::vector<std::array<double, 3>> nodes;
  std::istringstream in(text);
  std::string word, version;
  while ((in >> word) && word != "$MeshFormat") {
  }
  in >> version;
  while ((in >> word) && word != "$Nodes") {
  }
  if (!in) return nodes;
  if (version.rfind("2.", 0) == 0) {
    std::size_t n = 0, tag;
    in >> n;
    for (std::size_t i = 0; i < n && in; ++i) {
      std::array<double, 3> p;
      in >> tag >> p[0] >> p[1] >> p[2];
      if (in) nodes.push_back(p);
    }
    return nodes;
  }
  std::size_t blocks = 0, count, lo, hi;
  in >> blocks >> count >> lo >> hi;
  for (std::size_t b = 0; b < blocks && in; ++b) {
    int dim, tag, parametric;
    std::size_t n = 0, t;
    in >> dim >> tag >> parametric >> n;
    for (std::size_t i = 0; i < n; ++i) in >> t;
    for (std::size_t i = 0; i < n && in; ++i) {
      std::array<double, 3> p;
      in >> p[0] >> p[1] >> p[2];
      if (in) nodes.push_back(p);
    }
  }
  return nodes;
}

/// "" when no two nodes of an MSH text coincide, else the first pair found.
/// Nodes closer than 1e-8 of the mesh's extent count as one, as a mesh
/// checker merging duplicates would see them.
inline std::string duplicate_nodes(std::string const& msh_text) {
  std::vector<std::array<double, 3>> const nodes = msh_nodes(msh_text);
  if (nodes.size() < 2) return "";
  double extent = 0;
  for (int k = 0; k < 3; ++k) {
    auto const [lo, hi] = std::minmax_element(
        nodes.begin(), nodes.end(), [k](auto const& a, auto const& b) { return a[k] < b[k]; });
    extent = std::max(extent, (*hi)[k] - (*lo)[k]);
  }
  double const tol = 1e-8 * extent;
  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return nodes[a][0] < nodes[b][0]; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      auto const& a = nodes[order[i]];
      auto const& b = nodes[order[j]];
      if (b[0] - a[0] > tol) break;
      if (std::abs(b[1] - a[1]) <= tol && std::abs(b[2] - a[2]) <= tol)
        return "nodes " + std::to_string(std::min(order[i], order[j]) + 1) + " and " +
               std::to_string(std::max(order[i], order[j]) + 1) + " coincide";
    }
  }
  return "";
}

/// Checks that an XML text is well formed as far as a picture needs: every
/// tag closed in order, attribute values quoted, a single <svg> root.
inline std::string check_svg(std::string const& text) {
  std::vector<std::string> open;
  bool root_seen = false;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string::npos) {
    std::size_t const end = text.find('>', i);
    if (end == std::string::npos) return "unterminated tag";
    std::string tag = text.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag.empty()) return "empty tag";
    if (tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1))
        return "mismatched </" + tag.substr(1) + ">";
      open.pop_back();
      continue;
    }
    bool const self_closing = tag.back() == '/';
    if (self_closing) tag.pop_back();
    std::size_t name_end = 0;
    while (name_end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[name_end])))
      ++name_end;
    std::string const name = tag.substr(0, name_end);
    if (open.empty()) {
      if (root_seen || name != "svg") return "the root element is not a single <svg>";
      root_seen = true;
    }
    std::size_t quotes = 0;
    for (char c : tag) quotes += (c == '"');
    if (quotes % 2) return "unbalanced quotes in <" + name + ">";
    if (!self_closing) open.push_back(name);
  }
  if (!root_seen) return "no <svg> element";
  if (!open.empty()) return "<" + open.back() + "> is not closed";
  return "";
}

/// Checks that every position attribute (x, y, x1, y1, x2, y2, cx, cy) of
/// an SVG text is a number inside the canvas of `width` x `height`.
inline std::string check_svg_inside(std::string const& text, double width, double height) {
  static char const* const names[] = {" x=\"",  " y=\"",  " x1=\"", " y1=\"",
                                      " x2=\"", " y2=\"", " cx=\"", " cy=\""};
  for (char const* name : names) {
    bool const horizontal = name[1] == 'x' || name[2] == 'x';
    for (std::size_t i = text.find(name); i != std::string::npos; i = text.find(name, i + 1)) {
      std::size_t const start = i + std::char_traits<char>::length(name);
      std::string const value = text.substr(start, text.find('"', start) - start);
      char* end = nullptr;
      double const v = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0') return std::string("bad position") + name + value;
      if (!(v >= 0 && v <= (horizontal ? width : height)))  // NaN fails too
        return std::string("position outside the canvas:") + name + value;
    }
  }
  return "";
}

}  // namespace filum_tool_test
