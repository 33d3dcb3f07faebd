// SVG pictures of line meshes. The plot keeps the aspect ratio of the curve,
// so that element sizes can be compared by eye across the picture.
#include <algorithm>
#include <cmath>
#include <limits>

#include "text_format.h"
#include "writers.h"

namespace filum_tool {
namespace {

constexpr double kWidth = 900, kHeight = 640;
constexpr double kLeft = 80, kRight = 230, kTop = 56, kBottom = 60;
constexpr double kLegendX = kWidth - kRight + 40;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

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

// A tick step of 1, 2 or 5 times a power of ten that leaves at least about
// 60 pixels between ticks on an axis `pixels` long.
double nice_step(double range, double pixels) {
  double const raw = range / std::max(1.0, std::min(6.0, pixels / 60.0));
  double const p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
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
  double const su = nice_step(f.umax - f.umin, right - left);
  double const sv = nice_step(f.vmax - f.vmin, bottom - top);
  for (double u = std::ceil(f.umin / su) * su; u <= f.umax; u += su) {
    double const x = f.sx(u);
    out << "<line x1=\"" << brief(x, 6) << "\" y1=\"" << brief(bottom, 6) << "\" x2=\""
        << brief(x, 6) << "\" y2=\"" << brief(bottom + 6, 6) << "\" stroke=\"#888\"/>\n<text x=\""
        << brief(x, 6) << "\" y=\"" << brief(bottom + 20, 6) << "\" text-anchor=\"middle\">"
        << brief(std::abs(u) < 1e-9 * su ? 0.0 : u) << "</text>\n";
  }
  for (double v = std::ceil(f.vmin / sv) * sv; v <= f.vmax; v += sv) {
    double const y = f.sy(v);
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

void write_legend(std::ostream& out, ColourScale const& scale, bool sizes, bool input) {
  double const x = kLegendX, top = kTop + 10, bar_h = 220, bar_w = 18;
  out << "<defs><linearGradient id=\"sizes\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">\n";
  for (int k = 0; k <= 8; ++k)
    out << "<stop offset=\"" << brief(k / 8.0) << "\" stop-color=\"" << colour(k / 8.0) << "\"/>\n";
  out << "</linearGradient></defs>\n";
  out << "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
  out << "<text x=\"" << x << "\" y=\"" << top << "\" font-size=\"13\">"
      << (sizes ? "edge length (lines)" : "edge length") << "</text>\n";
  if (sizes)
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
        << "\" stroke=\"#bbb\" stroke-width=\"6\" stroke-linecap=\"round\"/>\n"
        << "<text x=\"" << x + 36 << "\" y=\"" << y + 4 << "\">input curve</text>\n";
    y += 24;
  }
  out << "<circle cx=\"" << x + 14 << "\" cy=\"" << y << "\" r=\"3.5\" fill=\"" << colour(0.5)
      << "\" stroke=\"#222\" stroke-width=\"0.6\"/>\n"
      << "<text x=\"" << x + 36 << "\" y=\"" << y + 4 << "\">mesh nodes</text>\n</g>\n";
}

std::vector<Point2> projected(std::vector<double> const& pts, int dim) {
  std::vector<Point2> r;
  if (dim <= 0) return r;
  for (std::size_t i = 0; i + dim <= pts.size(); i += dim) {
    double p[3] = {0, 0, 0};
    for (int k = 0; k < dim && k < 3; ++k) p[k] = pts[i + k];
    r.push_back(project(p, dim));
  }
  return r;
}

}  // namespace

void write_svg(std::ostream& out, LineMesh const& mesh, PictureInfo const& info) {
  int const view_dim = std::max(mesh.dim, info.input_curve.empty() ? 0 : info.input_dim);
  auto lift = [&](std::vector<double> const& pts, int dim) {
    // Both the input and the mesh are drawn in the same projection.
    std::vector<double> r;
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

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out << "<text x=\"" << kLeft << "\" y=\"30\" font-family=\"sans-serif\" font-size=\"17\">"
      << xml_escape(info.title.empty() ? std::string("line mesh") : info.title) << " ("
      << mesh.edges.size() << " elements, " << mesh.node_count() << " nodes)</text>\n";
  write_axes(out, f, view_dim);

  if (curve.size() >= 2) {
    out << "<polyline id=\"input\" fill=\"none\" stroke=\"#bbb\" stroke-width=\"6\" "
           "stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"";
    for (Point2 const& p : curve) out << brief(f.sx(p.u), 7) << ',' << brief(f.sy(p.v), 7) << ' ';
    out << "\"/>\n";
  }
  out << "<g id=\"input-nodes\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\">\n";
  for (Point2 const& p : input_nodes)
    out << "<circle cx=\"" << brief(f.sx(p.u), 7) << "\" cy=\"" << brief(f.sy(p.v), 7)
        << "\" r=\"5\"/>\n";
  out << "</g>\n<g id=\"edges\" stroke-width=\"2.5\" stroke-linecap=\"round\">\n";
  for (auto const& e : mesh.edges) {
    Point2 const& a = nodes[e[0]];
    Point2 const& b = nodes[e[1]];
    out << "<line x1=\"" << brief(f.sx(a.u), 7) << "\" y1=\"" << brief(f.sy(a.v), 7) << "\" x2=\""
        << brief(f.sx(b.u), 7) << "\" y2=\"" << brief(f.sy(b.v), 7) << "\" stroke=\""
        << colour(scale.at(edge_length(mesh, e))) << "\"/>\n";
  }
  out << "</g>\n<g id=\"nodes\" stroke=\"#222\" stroke-width=\"0.6\">\n";
  for (std::size_t i = 0; i < nodes.size(); ++i)
    out << "<circle cx=\"" << brief(f.sx(nodes[i].u), 7) << "\" cy=\"" << brief(f.sy(nodes[i].v), 7)
        << "\" r=\"3\" fill=\"" << (sizes ? colour(scale.at(mesh.sizes[i])) : std::string("#222"))
        << "\"/>\n";
  out << "</g>\n";
  write_legend(out, scale, sizes, curve.size() >= 2);
  if (view_dim == 3) write_triad(out);
  out << "</svg>\n";
}

}  // namespace filum_tool
