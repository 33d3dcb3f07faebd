// SVG pictures of line meshes. The plot keeps the aspect ratio of the curve,
// so that element sizes can be compared by eye across the picture. What is
// drawn is thinned to what the picture can show (to half a pixel), so that a
// picture of a million nodes stays small enough for any renderer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "decimate.h"
#include "text_format.h"
#include "writers.h"

namespace filum_tool {
namespace {

constexpr double kWidth = 900, kHeight = 640;
constexpr double kLeft = 80, kRight = 230, kTop = 56, kBottom = 60;
constexpr double kLegendX = kWidth - kRight + 40;
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// Drawn lines follow their points to this many pixels.
constexpr double kPixelTolerance = 0.5;
// Points per <polyline>: long attributes are what XML readers refuse first.
constexpr std::size_t kPointsPerElement = 2000;
// Node markers are drawn only when neighbouring nodes are at least this far
// apart on the picture; closer, they would cover the coloured edges.
constexpr double kMarkerSpacing = 8;
// Colours of the edges are told apart in this many steps.
constexpr int kColourLevels = 64;

struct Point2 {
  double u, v;
};

// 3D points are seen from azimuth 30 degrees and elevation 30 degrees; 2D
// points are drawn as they are.
Point2 project(double const* p, int dim) {
  if (dim < 3) return {p[0], p[1]};
  double const a = 30.0 * kDegree, e = 30.0 * kDegree;
  double const x = p[0] * std::cos(a) - p[1] * std::sin(a);
  double const y = p[0] * std::sin(a) + p[1] * std::cos(a);
  return {x, -y * std::sin(e) + p[2] * std::cos(e)};
}

struct Frame {
  double umin = 0, umax = 1, vmin = 0, vmax = 1, scale = 1, x0 = 0, y0 = 0;

  double sx(double u) const { return x0 + (u - umin) * scale; }
  double sy(double v) const { return y0 - (v - vmin) * scale; }
};

Frame fit(std::vector<Point2> const& pts) {
  Frame f;
  if (!pts.empty()) {
    f.umin = f.umax = pts[0].u;
    f.vmin = f.vmax = pts[0].v;
    for (Point2 const& p : pts) {
      f.umin = std::min(f.umin, p.u);
      f.umax = std::max(f.umax, p.u);
      f.vmin = std::min(f.vmin, p.v);
      f.vmax = std::max(f.vmax, p.v);
    }
  }
  double du = f.umax - f.umin, dv = f.vmax - f.vmin;
  double span = std::max(du, dv);
  // A single point is shown in a unit window (or one of its own scale).
  if (!(span > 0)) span = std::max({1.0, std::abs(f.umin), std::abs(f.vmin)});
  // A flat extent (a straight segment along an axis) gets a band around it.
  if (du < 0.05 * span) {
    f.umin -= 0.05 * span;
    f.umax += 0.05 * span;
  }
  if (dv < 0.05 * span) {
    f.vmin -= 0.05 * span;
    f.vmax += 0.05 * span;
  }
  du = f.umax - f.umin;
  dv = f.vmax - f.vmin;
  double const pad = 0.04;
  f.umin -= pad * du;
  f.umax += pad * du;
  f.vmin -= pad * dv;
  f.vmax += pad * dv;
  double const w = kWidth - kLeft - kRight, h = kHeight - kTop - kBottom;
  f.scale = std::min(w / (f.umax - f.umin), h / (f.vmax - f.vmin));
  // Centre the drawing in the plot area.
  f.x0 = kLeft + 0.5 * (w - (f.umax - f.umin) * f.scale);
  f.y0 = kTop + h - 0.5 * (h - (f.vmax - f.vmin) * f.scale);
  return f;
}

// A tick step of 1, 2, 2.5 or 5 times a power of ten for an axis from lo to
// hi drawn `pixels` long: the coarsest step with ticks at least 60 pixels
// apart, unless it leaves fewer than three ticks; then the coarsest with
// three ticks at least 20 pixels apart (a flat curve such as an airfoil has a
// short axis); at worst the finest step of two ticks 12 pixels apart, as far
// apart as the labels are tall.
double tick_step(double lo, double hi, double pixels) {
  double const range = hi - lo;
  auto ticks = [&](double step) { return std::floor(hi / step) - std::ceil(lo / step) + 1; };
  double const top = std::pow(10.0, std::ceil(std::log10(range)));
  double wide = 0, three = 0, two = 0;
  for (double p = top; p > top * 1e-3; p /= 10) {
    for (double m : {1.0, 0.5, 0.25, 0.2}) {
      double const step = m * p;
      double const gap = step / range * pixels;
      double const n = ticks(step);
      if (gap >= 60 && n <= 7) wide = step;
      if (!three && gap >= 20 && n >= 3) three = step;
      if (gap >= 12 && n >= 2) two = step;
    }
  }
  if (wide && ticks(wide) >= 3) return wide;
  if (three) return three;
  if (two) return two;
  return wide ? wide : top;
}

// Colour map from dark blue through green to yellow.
std::string colour(double t) {
  static double const stops[5][3] = {
      {68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  double const s = t * 4.0;
  int const k = std::min(3, static_cast<int>(s));
  double const w = s - k;
  char buf[8];
  int rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<int>(std::lround(stops[k][c] * (1 - w) + stops[k + 1][c] * w));
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

std::string xml_escape(std::string const& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '&':
        r += "&amp;";
        break;
      case '"':
        r += "&quot;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

double edge_length(LineMesh const& mesh, std::array<std::size_t, 2> const& e) {
  double s = 0;
  for (int k = 0; k < mesh.dim; ++k) {
    double const d = mesh.coord(e[1], k) - mesh.coord(e[0], k);
    s += d * d;
  }
  return std::sqrt(s);
}

struct ColourScale {
  double lo = 0, hi = 1;
  double at(double v) const { return hi > lo ? (v - lo) / (hi - lo) : 0.5; }
};

ColourScale size_scale(LineMesh const& mesh, bool sizes) {
  double lo = std::numeric_limits<double>::max(), hi = 0;
  auto take = [&](double v) {
    // Sizes that mean "no limit" would flatten the scale.
    if (!std::isfinite(v) || v <= 0 || v >= 1e300) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  for (auto const& e : mesh.edges) take(edge_length(mesh, e));
  if (sizes)
    for (double s : mesh.sizes) take(s);
  ColourScale c;
  if (hi <= 0) return c;
  // Differences of rounding size alone would show as strong colours: the
  // scale spans at least a tenth of the largest value.
  double const mid = 0.5 * (lo + hi), half = std::max(0.5 * (hi - lo), 0.05 * hi);
  c.lo = std::max(0.0, mid - half);
  c.hi = mid + half;
  return c;
}

void write_axes(std::ostream& out, Frame const& f, int dim) {
  double const left = f.sx(f.umin), right = f.sx(f.umax);
  double const bottom = f.sy(f.vmin), top = f.sy(f.vmax);
  out << "<g id=\"axes\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
  out << "<rect x=\"" << brief(left, 6) << "\" y=\"" << brief(top, 6) << "\" width=\""
      << brief(right - left, 6) << "\" height=\"" << brief(bottom - top, 6)
      << "\" fill=\"none\" stroke=\"#888\" stroke-width=\"1\"/>\n";
  double const su = tick_step(f.umin, f.umax, right - left);
  double const sv = tick_step(f.vmin, f.vmax, bottom - top);
  for (double k = std::ceil(f.umin / su); k * su <= f.umax; ++k) {
    double const u = k * su, x = f.sx(u);
    out << "<line x1=\"" << brief(x, 6) << "\" y1=\"" << brief(bottom, 6) << "\" x2=\""
        << brief(x, 6) << "\" y2=\"" << brief(bottom + 6, 6) << "\" stroke=\"#888\"/>\n<text x=\""
        << brief(x, 6) << "\" y=\"" << brief(bottom + 20, 6) << "\" text-anchor=\"middle\">"
        << brief(std::abs(u) < 1e-9 * su ? 0.0 : u) << "</text>\n";
  }
  for (double k = std::ceil(f.vmin / sv); k * sv <= f.vmax; ++k) {
    double const v = k * sv, y = f.sy(v);
    out << "<line x1=\"" << brief(left - 6, 6) << "\" y1=\"" << brief(y, 6) << "\" x2=\""
        << brief(left, 6) << "\" y2=\"" << brief(y, 6) << "\" stroke=\"#888\"/>\n<text x=\""
        << brief(left - 9, 6) << "\" y=\"" << brief(y + 4, 6) << "\" text-anchor=\"end\">"
        << brief(std::abs(v) < 1e-9 * sv ? 0.0 : v) << "</text>\n";
  }
  char const* const ulabel = dim == 3 ? "projected horizontal" : "x";
  char const* const vlabel = dim == 3 ? "projected vertical" : "y";
  out << "<text x=\"" << brief(0.5 * (left + right), 6) << "\" y=\"" << brief(bottom + 42, 6)
      << "\" text-anchor=\"middle\" font-size=\"14\">" << ulabel << "</text>\n";
  out << "<text x=\"" << brief(left - 58, 6) << "\" y=\"" << brief(0.5 * (top + bottom), 6)
      << "\" text-anchor=\"middle\" font-size=\"14\" transform=\"rotate(-90 " << brief(left - 58, 6)
      << ' ' << brief(0.5 * (top + bottom), 6) << ")\">" << vlabel << "</text>\n</g>\n";
}

// Unit x, y and z drawn in the projection, so that a 3D picture can be read.
void write_triad(std::ostream& out) {
  double const cx = kLegendX + 40, cy = kHeight - kBottom - 40, len = 34;
  static char const* const names[3] = {"x", "y", "z"};
  static char const* const colours[3] = {"#c0392b", "#27ae60", "#2e86c1"};
  out << "<g id=\"triad\" font-family=\"sans-serif\" font-size=\"13\">\n";
  for (int k = 0; k < 3; ++k) {
    double p[3] = {0, 0, 0};
    p[k] = 1;
    Point2 const q = project(p, 3);
    double const x = cx + len * q.u, y = cy - len * q.v;
    out << "<line x1=\"" << cx << "\" y1=\"" << cy << "\" x2=\"" << brief(x, 6) << "\" y2=\""
        << brief(y, 6) << "\" stroke=\"" << colours[k] << "\" stroke-width=\"2\"/>\n"
        << "<text x=\"" << brief(x + 4 * q.u, 6) << "\" y=\"" << brief(y - 4 * q.v + 4, 6)
        << "\" fill=\"" << colours[k] << "\">" << names[k] << "</text>\n";
  }
  out << "</g>\n";
}

// How the nodes are shown: their markers, or why they are not.
struct NodeMarks {
  bool drawn = false;
  double radius = 3;
  bool by_size = false;  // filled by the size colour, else dark
};

void write_legend(std::ostream& out, ColourScale const& scale, bool sizes, bool input,
                  NodeMarks const& marks) {
  double const x = kLegendX, top = kTop + 10, bar_h = 220, bar_w = 18;
  out << "<defs><linearGradient id=\"sizes\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">\n";
  for (int k = 0; k <= 8; ++k)
    out << "<stop offset=\"" << brief(k / 8.0) << "\" stop-color=\"" << colour(k / 8.0) << "\"/>\n";
  out << "</linearGradient></defs>\n";
  out << "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
  out << "<text x=\"" << x << "\" y=\"" << top << "\" font-size=\"13\">"
      << (sizes && marks.drawn ? "edge length (lines)" : "edge length") << "</text>\n";
  if (sizes && marks.drawn)
    out << "<text x=\"" << x << "\" y=\"" << top + 16 << "\" font-size=\"13\">"
        << "target size (dots)</text>\n";
  double const y0 = top + 28;
  out << "<rect x=\"" << x << "\" y=\"" << y0 << "\" width=\"" << bar_w << "\" height=\"" << bar_h
      << "\" fill=\"url(#sizes)\" stroke=\"#666\"/>\n";
  for (int k = 0; k <= 4; ++k) {
    double const t = k / 4.0;
    double const y = y0 + bar_h * (1 - t);
    out << "<line x1=\"" << x + bar_w << "\" y1=\"" << brief(y, 6) << "\" x2=\"" << x + bar_w + 5
        << "\" y2=\"" << brief(y, 6) << "\" stroke=\"#666\"/>\n"
        << "<text x=\"" << x + bar_w + 9 << "\" y=\"" << brief(y + 4, 6) << "\">"
        << brief(scale.lo + t * (scale.hi - scale.lo)) << "</text>\n";
  }
  double y = y0 + bar_h + 34;
  if (input) {
    out << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x + 28 << "\" y2=\"" << y
        << "\" stroke=\"#ccc\" stroke-width=\"4\" stroke-linecap=\"round\"/>\n"
        << "<text x=\"" << x + 36 << "\" y=\"" << y + 4 << "\">input curve</text>\n";
    y += 24;
  }
  // The swatch shows the markers as they are drawn: dark, or in the colours
  // of the size scale.
  if (!marks.drawn) {
    out << "<text x=\"" << x << "\" y=\"" << y + 4 << "\">nodes too close to mark</text>\n</g>\n";
    return;
  }
  std::string const fills[3] = {marks.by_size ? colour(0.0) : "#222",
                                marks.by_size ? colour(0.5) : "#222",
                                marks.by_size ? colour(1.0) : "#222"};
  for (int k = 0; k < 3; ++k)
    out << "<circle class=\"swatch\" cx=\"" << x + 4 + 8 * k << "\" cy=\"" << y << "\" r=\"3\" fill=\""
        << fills[k] << "\" stroke=\"#222\" stroke-width=\"0.6\"/>\n";
  out << "<text x=\"" << x + 36 << "\" y=\"" << y + 4 << "\">mesh nodes</text>\n</g>\n";
}

std::vector<Point2> projected(std::vector<double> const& pts, int dim) {
  std::vector<Point2> r;
  if (dim <= 0) return r;
  r.reserve(pts.size() / dim);
  for (std::size_t i = 0; i + dim <= pts.size(); i += dim) {
    double p[3] = {0, 0, 0};
    for (int k = 0; k < dim && k < 3; ++k) p[k] = pts[i + k];
    r.push_back(project(p, dim));
  }
  return r;
}

std::vector<ScreenPoint> on_screen(std::vector<Point2> const& pts, Frame const& f) {
  std::vector<ScreenPoint> r;
  r.reserve(pts.size());
  for (Point2 const& p : pts) r.push_back({f.sx(p.u), f.sy(p.v)});
  return r;
}

double pixel_distance(ScreenPoint a, ScreenPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The median distance between consecutive points: how crowded a chain looks.
double median_spacing(std::vector<ScreenPoint> const& pts) {
  if (pts.size() < 2) return std::numeric_limits<double>::infinity();
  std::vector<double> gaps;
  gaps.reserve(pts.size() - 1);
  for (std::size_t i = 1; i < pts.size(); ++i) gaps.push_back(pixel_distance(pts[i - 1], pts[i]));
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
}

// Writes `line` thinned to the picture's tolerance as polylines of at most
// kPointsPerElement points, each starting where the previous one ended.
void write_polyline(std::ostream& out, std::vector<ScreenPoint> const& line,
                    std::string const& attributes) {
  if (line.size() < 2) return;
  std::vector<std::size_t> const kept = decimate(line, kPixelTolerance);
  for (std::size_t start = 0; start + 1 < kept.size(); start += kPointsPerElement - 1) {
    std::size_t const end = std::min(kept.size(), start + kPointsPerElement);
    out << "<polyline " << attributes << " points=\"";
    for (std::size_t k = start; k < end; ++k)
      out << brief(line[kept[k]].x, 6) << ',' << brief(line[kept[k]].y, 6) << ' ';
    out << "\"/>\n";
  }
}

// Circles at the points, skipping any within a pixel of the last drawn.
void write_markers(std::ostream& out, std::vector<ScreenPoint> const& pts, double radius,
                   std::vector<std::string> const& fills) {
  ScreenPoint last{-1e9, -1e9};
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (pixel_distance(last, pts[i]) < 1) continue;
    last = pts[i];
    out << "<circle cx=\"" << brief(pts[i].x, 6) << "\" cy=\"" << brief(pts[i].y, 6) << "\" r=\""
        << brief(radius, 3) << "\"";
    if (!fills.empty()) out << " fill=\"" << fills[i] << "\"";
    out << "/>\n";
  }
}

// The edges as runs of connected edges of one colour level. A run shorter
// than a pixel takes the next edges whatever their colour: the picture
// cannot show colours that change within a pixel.
void write_edges(std::ostream& out, LineMesh const& mesh, std::vector<ScreenPoint> const& nodes,
                 ColourScale const& scale) {
  std::vector<ScreenPoint> run;
  int run_level = -1;
  double run_pixels = 0;
  std::size_t run_end = 0;
  auto flush = [&]() {
    if (run.size() >= 2)
      write_polyline(out, run, "stroke=\"" + colour(run_level / double(kColourLevels - 1)) + "\"");
    run.clear();
    run_pixels = 0;
  };
  for (auto const& e : mesh.edges) {
    int const level = static_cast<int>(
        std::lround(std::clamp(scale.at(edge_length(mesh, e)), 0.0, 1.0) * (kColourLevels - 1)));
    bool const joins = !run.empty() && run_end == e[0];
    if (!joins || (level != run_level && run_pixels >= 1)) {
      flush();
      run.push_back(nodes[e[0]]);
      run_level = level;
    }
    run.push_back(nodes[e[1]]);
    run_pixels += pixel_distance(nodes[e[0]], nodes[e[1]]);
    run_end = e[1];
  }
  flush();
}

}  // namespace

void write_svg(std::ostream& out, LineMesh const& mesh, PictureInfo const& info) {
  int const view_dim = std::max(mesh.dim, info.input_curve.empty() ? 0 : info.input_dim);
  auto lift = [&](std::vector<double> const& pts, int dim) {
    // Both the input and the mesh are drawn in the same projection.
    std::vector<double> r;
    r.reserve(pts.size() / std::max(dim, 1) * view_dim);
    for (std::size_t i = 0; i + dim <= pts.size(); i += dim)
      for (int k = 0; k < view_dim; ++k) r.push_back(k < dim ? pts[i + k] : 0.0);
    return projected(r, view_dim);
  };
  std::vector<Point2> const nodes = lift(mesh.points, mesh.dim);
  std::vector<Point2> const curve = lift(info.input_curve, info.input_dim);
  std::vector<Point2> const input_nodes = lift(info.input_nodes, info.input_dim);
  std::vector<Point2> all = nodes;
  all.insert(all.end(), curve.begin(), curve.end());
  Frame const f = fit(all);
  bool const sizes = mesh.sizes.size() == mesh.node_count() && !mesh.sizes.empty();
  ColourScale const scale = size_scale(mesh, sizes);
  std::vector<ScreenPoint> const node_px = on_screen(nodes, f);
  std::vector<ScreenPoint> const curve_px = on_screen(curve, f);
  std::vector<ScreenPoint> const input_px = on_screen(input_nodes, f);

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out << "<text x=\"" << kLeft << "\" y=\"30\" font-family=\"sans-serif\" font-size=\"17\">"
      << xml_escape(info.title.empty() ? std::string("line mesh") : info.title) << " ("
      << mesh.edges.size() << " elements, " << mesh.node_count() << " nodes)</text>\n";
  write_axes(out, f, view_dim);

  // A crowded mesh gets a thin input curve and no markers, which would hide
  // the colours of its edges.
  double const node_spacing = median_spacing(node_px);
  NodeMarks marks;
  marks.drawn = node_spacing >= kMarkerSpacing;
  marks.radius = std::min(3.0, node_spacing / 4);
  marks.by_size = sizes;
  bool const input_marks = median_spacing(input_px) >= kMarkerSpacing;
  if (curve_px.size() >= 2) {
    out << "<g id=\"input\" fill=\"none\" stroke=\"#ccc\" stroke-width=\""
        << (marks.drawn ? 4 : 1.5) << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    write_polyline(out, curve_px, "");
    out << "</g>\n";
  }
  out << "<g id=\"input-nodes\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\">\n";
  if (input_marks) write_markers(out, input_px, 5, {});
  out << "</g>\n<g id=\"edges\" fill=\"none\" stroke-width=\"" << (marks.drawn ? 2.5 : 1.5)
      << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  write_edges(out, mesh, node_px, scale);
  out << "</g>\n<g id=\"nodes\" stroke=\"#222\" stroke-width=\"0.6\" fill=\"#222\">\n";
  if (marks.drawn) {
    std::vector<std::string> fills;
    if (sizes)
      for (double h : mesh.sizes) fills.push_back(colour(scale.at(h)));
    write_markers(out, node_px, marks.radius, fills);
  }
  out << "</g>\n";
  write_legend(out, scale, sizes, curve.size() >= 2, marks);
  if (view_dim == 3) write_triad(out);
  out << "</svg>\n";
}

}  // namespace filum_tool
