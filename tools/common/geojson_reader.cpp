/*
 * Turns GeoJSON text into curves appended to a NetworkInput, all or nothing. read_geojson parses
 * the text, lets a geojson_walk collect curves and groups in a scratch NetworkInput, and merges
 * that into the caller's only once the whole document has been accepted. The walk descends from
 * document through feature, geometry, and polygon or line to positions, carrying a JSON pointer
 * along for messages. Its steps share the output and one error string, and a false return travels
 * straight up after the first failure. The scratch input starts with the caller's dimension and
 * polygon counter, so several files can be read in turn into one network.
 */
#include "geojson_reader.h"

#include "json_fault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace filum_tool {
namespace {

using json = nlohmann::json;

// Walks a parsed document into curves; the first problem stops it.
class geojson_walk {
 public:
  // Keeps a reference to `out`, which must outlive the walk. A failed walk can leave curves and
  // groups behind in it, so the caller has to discard it then.
  geojson_walk(std::string name, NetworkInput& out) : name_(std::move(name)), out_(out) {}

  bool document(json const& doc) {
    if (!doc.is_object()) return fail("", "expected a GeoJSON object");
    std::string const type = type_of(doc, "");
    // type_of returns an empty string on failure, but a document may also hold an empty "type".
    // Only error_ tells the two apart.
    if (!error_.empty()) return false;
    if (type == "FeatureCollection") {
      json const* features = member(doc, "features", "");
      if (features == nullptr) return false;
      if (!features->is_array()) return fail("/features", "expected an array of features");
      for (std::size_t k = 0; k < features->size(); ++k) {
        std::string const at = "/features/" + std::to_string(k);
        json const& f = (*features)[k];
        // type_of may already have recorded a more precise message, such as a missing "type",
        // which must not be overwritten by the general one.
        if (!f.is_object() || type_of(f, at) != "Feature")
          return error_.empty() ? fail(at, "expected a Feature") : false;
        if (!feature(f, at, "feature " + std::to_string(k))) return false;
      }
    } else if (type == "Feature") {
      if (!feature(doc, "", stem(name_))) return false;
    } else {
      if (!geometry(doc, "", begin_group(stem(name_)))) return false;
    }
    // A collection of null geometries or empty coordinate arrays passes every step above without
    // adding a curve, and is refused here.
    if (out_.curves.empty()) return fail("", "no Polygon, MultiPolygon, LineString or MultiLineString");
    return true;
  }

  std::string const& error() const { return error_; }

 private:
  // Returns false so that a caller can record the problem and leave in one statement. The empty
  // pointer of the document root is shown as "/".
  bool fail(std::string const& at, std::string const& problem) {
    error_ = name_ + ": " + (at.empty() ? "/" : at) + ": " + problem;
    return false;
  }

  // The pointer returned leads into the parsed document and lasts only as long as it. On null the
  // error is already set, so callers just return.
  json const* member(json const& obj, char const* key, std::string const& at) {
    auto it = obj.find(key);
    if (it == obj.end()) {
      fail(at, std::string("missing \"") + key + "\"");
      return nullptr;
    }
    return &*it;
  }

  std::string type_of(json const& obj, std::string const& at) {
    json const* t = member(obj, "type", at);
    if (t == nullptr) return "";
    if (!t->is_string()) {
      fail(at + "/type", "expected a string");
      return "";
    }
    return t->get<std::string>();
  }

  // "runs/coast.v2.geojson" gives "coast.v2", as only the last extension goes. A leading dot
  // counts as part of the name, so ".geojson" stays whole.
  static std::string stem(std::string const& path) {
    std::size_t const slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t const dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
  }

  // A feature's name: its "name" or "NAME" property, else its id.
  static std::string feature_name(json const& f, std::string const& fallback) {
    auto props = f.find("properties");
    if (props != f.end() && props->is_object()) {
      // The first key holding a non-empty string wins; an empty or non-string value is passed
      // over, and the search goes on to the next key and then to the id.
      for (char const* key : {"name", "NAME", "Name"}) {
        auto it = props->find(key);
        if (it != props->end() && it->is_string() && !it->get<std::string>().empty())
          return it->get<std::string>();
      }
    }
    auto id = f.find("id");
    if (id != f.end() && id->is_string()) return id->get<std::string>();
    // A numeric id 7 gives "feature 7", which can equal the fallback name of the feature at index
    // 7. Groups are told apart by index, not by name.
    if (id != f.end() && id->is_number()) return "feature " + id->dump();
    return fallback;
  }

  bool feature(json const& f, std::string const& at, std::string const& fallback) {
    json const* g = member(f, "geometry", at);
    if (g == nullptr) return false;
    if (g->is_null()) return true;
    // The group must exist before the geometry is read, because each curve stores its index.
    // Comparing curve counts afterwards shows whether anything used it; nothing below adds groups,
    // so the one popped is the one begun here.
    std::size_t const curves_before = out_.curves.size();
    std::size_t const group = begin_group(feature_name(f, fallback));
    if (!geometry(*g, at + "/geometry", group)) return false;
    if (out_.curves.size() == curves_before) out_.groups.pop_back();  // nothing in it
    return true;
  }

  std::size_t begin_group(std::string const& group_name) {
    out_.groups.push_back(group_name);
    return out_.groups.size() - 1;
  }

  bool geometry(json const& g, std::string const& at, std::size_t group) {
    if (!g.is_object()) return fail(at, "expected a geometry object");
    std::string const type = type_of(g, at);
    if (!error_.empty()) return false;
    bool const known = type == "Polygon" || type == "MultiPolygon" || type == "LineString" ||
                       type == "MultiLineString";
    // An unsupported type, a Point for instance, fails the whole document instead of being
    // skipped.
    if (!known)
      return fail(at + "/type", "unsupported geometry type '" + type +
                                    "' (supported: Polygon, MultiPolygon, LineString, "
                                    "MultiLineString)");
    json const* c = member(g, "coordinates", at);
    if (c == nullptr) return false;
    std::string const cat = at + "/coordinates";
    if (type == "LineString") return line(*c, cat, group);
    if (type == "Polygon") return polygon(*c, cat, group);
    if (!c->is_array()) return fail(cat, "expected an array");
    for (std::size_t k = 0; k < c->size(); ++k) {
      std::string const kat = cat + "/" + std::to_string(k);
      if (!(type == "MultiLineString" ? line((*c)[k], kat, group) : polygon((*c)[k], kat, group)))
        return false;
    }
    return true;
  }

  bool polygon(json const& rings, std::string const& at, std::size_t group) {
    if (!rings.is_array()) return fail(at, "expected an array of rings");
    // The id is taken once for all rings, which ties holes to their outer ring. An empty ring
    // array still uses one up, leaving a gap but no duplicate.
    std::size_t const id = out_.polygons++;
    for (std::size_t k = 0; k < rings.size(); ++k) {
      std::string const kat = at + "/" + std::to_string(k);
      NetworkCurve curve;
      if (!positions(rings[k], kat, curve.points)) return false;
      std::size_t const n = curve.points.size() / static_cast<std::size_t>(out_.dim);
      if (n < 4) return fail(kat, "a ring needs at least 4 positions, found " + std::to_string(n));
      // The comparison is exact, without tolerance. Five 2D positions are ten values, so n is 5
      // and point 0 is compared with point 4; dropping the repeated point then leaves eight
      // values.
      if (!same_point(curve.points, 0, n - 1))
        return fail(kat, "ring not closed: its last position differs from its first");
      curve.points.resize(curve.points.size() - static_cast<std::size_t>(out_.dim));
      curve.closed = true;
      curve.role = k == 0 ? CurveRole::outer : CurveRole::hole;
      add(std::move(curve), kat, group, id);
    }
    return true;
  }

  bool line(json const& pts, std::string const& at, std::size_t group) {
    NetworkCurve curve;
    if (!positions(pts, at, curve.points)) return false;
    std::size_t const n = curve.points.size() / static_cast<std::size_t>(out_.dim);
    if (n < 2) return fail(at, "a line needs at least 2 positions, found " + std::to_string(n));
    // With just two equal positions the line stays open, since dropping one would leave a single
    // point.
    if (n > 2 && same_point(curve.points, 0, n - 1)) {
      curve.points.resize(curve.points.size() - static_cast<std::size_t>(out_.dim));
      curve.closed = true;
    }
    // Each line takes a polygon id of its own, so ids remain unique over lines and polygons
    // together.
    add(std::move(curve), at, group, out_.polygons++);
    return true;
  }

  void add(NetworkCurve curve, std::string const& at, std::size_t group, std::size_t polygon) {
    curve.group = group;
    curve.polygon = polygon;
    curve.origin = name_ + " " + at;
    out_.curves.push_back(std::move(curve));
  }

  bool same_point(std::vector<double> const& p, std::size_t a, std::size_t b) const {
    std::size_t const d = static_cast<std::size_t>(out_.dim);
    for (std::size_t r = 0; r < d; ++r)
      if (p[a * d + r] != p[b * d + r]) return false;
    return true;
  }

  // Appends the coordinates flat, out_.dim values per position; the callers divide by that
  // dimension to get the point count.
  bool positions(json const& pts, std::string const& at, std::vector<double>& xyz) {
    if (!pts.is_array()) return fail(at, "expected an array of positions");
    for (std::size_t k = 0; k < pts.size(); ++k) {
      std::string const kat = at + "/" + std::to_string(k);
      json const& p = pts[k];
      if (!p.is_array() || p.size() < 2)
        return fail(kat, "expected a position: an array of 2 or 3 numbers");
      int const dim = p.size() >= 3 ? 3 : 2;
      // The first position read fixes the dimension unless the caller's input already had one. All
      // later positions must agree, across features and files alike.
      if (out_.dim == 0) out_.dim = dim;
      if (dim != out_.dim)
        return fail(kat, "a position with " + std::to_string(dim) + " coordinates among " +
                             std::to_string(out_.dim) + "D ones");
      for (int r = 0; r < dim; ++r) {
        json const& v = p[static_cast<std::size_t>(r)];
        if (!v.is_number()) return fail(kat + "/" + std::to_string(r), "expected a number");
        xyz.push_back(v.get<double>());
      }
    }
    return true;
  }

  std::string name_;
  NetworkInput& out_;
  std::string error_;
};

}  // namespace

bool read_geojson(std::istream& in, std::string const& name, NetworkInput& input,
                  std::string& error) {
  // The whole text is kept in memory because a syntax error needs a second pass over it to find
  // the line and column.
  std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = name + ": read failed";
    return false;
  }
  json const doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = json_syntax_error(text, name);
    return false;
  }
  // The file's curves are read apart and appended only when all is well, so
  // that a rejected file leaves the caller's input as it was, and a file
  // that adds no curve of its own is refused even when `input` has some.
  NetworkInput fresh;
  // Starting from the caller's values makes a 2D file clash with a 3D input during the walk, and
  // lets polygon ids continue where the earlier files stopped.
  fresh.dim = input.dim;
  fresh.polygons = input.polygons;
  geojson_walk walk(name, fresh);
  if (!walk.document(doc)) {
    error = walk.error();
    return false;
  }
  // Group indices in `fresh` start at 0. With two groups already in `input`, the file's group 0
  // becomes 2. The base must be taken before the new names are appended below.
  std::size_t const group_base = input.groups.size();
  for (NetworkCurve& c : fresh.curves) {
    c.group += group_base;
    input.curves.push_back(std::move(c));
  }
  for (std::string& g : fresh.groups) input.groups.push_back(std::move(g));
  input.dim = fresh.dim;
  input.polygons = fresh.polygons;
  return true;
}

bool read_geojson_file(std::string const& path, NetworkInput& input, std::string& error) {
  // Binary mode avoids newline translation, so positions in syntax messages refer to the bytes of
  // the file itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  return read_geojson(in, path, input, error);
}

bool is_geojson_path(std::string const& path) {
  std::size_t const dot = path.find_last_of('.');
  std::size_t const slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "data.v2/net" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  // std::tolower is undefined for negative values other than EOF, which a plain char above 127 can
  // be; hence the cast to unsigned char.
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == "geojson" || ext == "json";
}

}  // namespace filum_tool
