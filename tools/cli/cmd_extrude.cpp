// filum extrude: a straight line or a circular arc of new nodes from a point
// (extrude_translate, extrude_rotate).
#include <cmath>

#include "run.h"
#include "text_format.h"

namespace filum_cli {

namespace {

// Builds a chain of nodes from a start point along a straight line or an arc, by element count or
// by end sizes. read_path turns the options into a Path, whose flags rotate and by_sizes choose
// among the library's overloads in extrude_2d and extrude_3d. run_extrude computes the path length
// on its own, for the limit check and the node sizes, then passes the chain to the shared output
// code. Angles stay in degrees in Path and are converted where they are used.
constexpr double kPi = 3.14159265358979323846;

// Copies the first N entries without a check, so v must hold at least N. The callers choose N from
// the length of --from, and read_path asks for the other vectors in that same length.
template <int N>
tavix::vector_fixed<double, N> fixed(std::vector<double> const& v) {
  tavix::vector_fixed<double, N> r;
  for (int k = 0; k < N; ++k) r[k] = v[k];
  return r;
}

// Which fields hold values depends on the flags: center, angle_degrees and, in 3D, axis with
// rotate, otherwise translate; h0, h1 and even with by_sizes, otherwise nefs.
struct Path {
  std::vector<double> from, translate, center, axis;
  double angle_degrees = 0;
  bool rotate = false;
  bool by_sizes = false;
  unsigned int nefs = 0;
  double h0 = 0, h1 = 0;
  bool even = false;
};

// Reads and cross-checks the options; the library checks the values.
bool read_path(Arguments const& args, Path& p, std::string& error) {
  if (!args.has("from")) {
    error = "--from X,Y[,Z] is required";
    return false;
  }
  // Equality of the two tests catches both mistakes at once, neither option given and both given.
  // The next check works the same way.
  if (args.has("translate") == args.has("center")) {
    error = "give either --translate (a line) or --center with --angle (an arc)";
    return false;
  }
  if (args.has("elements") == args.has("sizes")) {
    error = "give either --elements N or --sizes H0[,H1]";
    return false;
  }
  // The start is read first because its length fixes the dimension that --translate and --center
  // are then held to.
  if (!args.vector("from", p.from, 0, error)) return false;
  std::size_t const dim = p.from.size();
  p.rotate = args.has("center");
  if (!args.vector("translate", p.translate, dim, error) ||
      !args.vector("center", p.center, dim, error))
    return false;
  if (p.rotate) {
    if (!args.has("angle")) {
      error = "--center needs --angle DEGREES";
      return false;
    }
    if (!args.number("angle", p.angle_degrees, error)) return false;
    if (dim == 3 && !args.has("axis")) {
      error = "a 3D arc needs --axis AX,AY,AZ";
      return false;
    }
    if (dim == 2 && args.has("axis")) {
      error = "--axis is for 3D arcs only; a 2D arc turns about --center";
      return false;
    }
    if (!args.vector("axis", p.axis, 3, error)) return false;
  } else if (args.has("angle") || args.has("axis")) {
    error = "--angle and --axis apply to arcs (--center) only";
    return false;
  }
  p.by_sizes = args.has("sizes");
  p.even = args.has("even");
  if (!p.by_sizes && p.even) {
    error = "--even applies with --sizes only; with --elements the count is as given";
    return false;
  }
  if (p.by_sizes) {
    std::vector<double> h;
    std::string one_error;
    // One value is tried first, then two. The message of the first attempt goes to a string that
    // is dropped, so a user with a bad list reads the one about two values. A single size is used
    // at both ends: 0.1 gives h0 = h1 = 0.1.
    if (!args.vector("sizes", h, 1, one_error) && !args.vector("sizes", h, 2, error)) return false;
    p.h0 = h[0];
    p.h1 = h.size() > 1 ? h[1] : h[0];
  } else if (!args.count("elements", p.nefs, error)) {
    return false;
  }
  return true;
}

// The rotation vector of a 3D arc: the axis direction scaled to the angle.
bool rotation_vector(Path const& p, tavix::vector_fixed<double, 3>& w, std::string& error) {
  double const len =
      std::sqrt(p.axis[0] * p.axis[0] + p.axis[1] * p.axis[1] + p.axis[2] * p.axis[2]);
  // The negated test also stops a NaN length, and it guards the division below.
  if (!(len > 0)) {
    error = "--axis must not be the zero vector";
    return false;
  }
  double const angle = p.angle_degrees * kPi / 180.0;
  // The axis length cancels out: axis (0, 0, 2) with 90 degrees gives (0, 0, 1.5708). A negative
  // angle reverses the vector.
  for (int k = 0; k < 3; ++k) w[k] = p.axis[k] / len * angle;
  return true;
}

// Picks the overload from rotate and by_sizes and records the choice in call, which run_extrude
// needs to explain a negative status in terms of the options used.
int extrude_2d(Path const& p, tavix::dense2D<double>& pos, tavix::dense1D<unsigned int, 8>& out,
               filum_tool::Call& call) {
  auto const P0 = fixed<2>(p.from);
  if (!p.rotate) {
    auto const V = fixed<2>(p.translate);
    call = p.by_sizes ? filum_tool::Call::extrude_translate_sizes
                      : filum_tool::Call::extrude_translate_count;
    return p.by_sizes ? tavix::filum::extrude_translate(pos, P0, V, p.h0, p.h1, p.even, out)
                      : tavix::filum::extrude_translate(pos, P0, V, p.nefs, out);
  }
  auto const C = fixed<2>(p.center);
  double const angle = p.angle_degrees * kPi / 180.0;
  call = p.by_sizes ? filum_tool::Call::extrude_rotate_sizes_2d
                    : filum_tool::Call::extrude_rotate_count_2d;
  return p.by_sizes ? tavix::filum::extrude_rotate(pos, P0, C, angle, p.h0, p.h1, p.even, out)
                    : tavix::filum::extrude_rotate(pos, P0, C, angle, p.nefs, out);
}

// The 3D counterpart of extrude_2d. An arc takes its angle from the length of W, which the caller
// must have filled by then; a line ignores W.
int extrude_3d(Path const& p, tavix::vector_fixed<double, 3> const& W, tavix::dense2D<double>& pos,
               tavix::dense1D<unsigned int, 8>& out, filum_tool::Call& call) {
  auto const P0 = fixed<3>(p.from);
  if (!p.rotate) {
    auto const V = fixed<3>(p.translate);
    call = p.by_sizes ? filum_tool::Call::extrude_translate_sizes
                      : filum_tool::Call::extrude_translate_count;
    return p.by_sizes ? tavix::filum::extrude_translate(pos, P0, V, p.h0, p.h1, p.even, out)
                      : tavix::filum::extrude_translate(pos, P0, V, p.nefs, out);
  }
  auto const C = fixed<3>(p.center);
  call = p.by_sizes ? filum_tool::Call::extrude_rotate_sizes_3d
                    : filum_tool::Call::extrude_rotate_count_3d;
  return p.by_sizes ? tavix::filum::extrude_rotate(pos, P0, C, W, p.h0, p.h1, p.even, out)
                    : tavix::filum::extrude_rotate(pos, P0, C, W, p.nefs, out);
}

}  // namespace

int run_extrude(Command const& command, Arguments const& args) {
  char const* name = command.name;
  std::string error;
  Path p;
  if (!args.positional().empty())
    return usage_error(name, "takes no input file; the start is given by --from");
  if (!read_path(args, p, error) || !check_output_names(args, error))
    return usage_error(name, error);
  tavix::vector_fixed<double, 3> W;
  // W is computed for 3D arcs alone; a 2D arc passes its angle as a plain number.
  if (p.rotate && p.from.size() == 3 && !rotation_vector(p, W, error))
    return usage_error(name, error);

  // The path's length, for the estimate and the size of each node.
  double length = 0;
  // An arc's length is the absolute angle in radians times the distance from start to center: from
  // (2, 0) about (0, 0) by 90 degrees it is 3.1416.
  if (p.rotate) {
    double r2 = 0;
    for (std::size_t k = 0; k < p.from.size(); ++k)
      r2 += (p.from[k] - p.center[k]) * (p.from[k] - p.center[k]);
    length = std::abs(p.angle_degrees) * kPi / 180.0 * std::sqrt(r2);
  } else {
    double v2 = 0;
    for (double v : p.translate) v2 += v * v;
    length = std::sqrt(v2);
  }
  double const count = p.by_sizes ? graded_count(length, p.h0, p.h1) : double(p.nefs);
  int exit = exit_ok;
  // The limit is applied only to positive, finite sizes. Other values skip it and reach the
  // library, whose status then names the problem instead of a meaningless count.
  if (p.by_sizes && p.h0 > 0 && p.h1 > 0 && std::isfinite(p.h0) && std::isfinite(p.h1) &&
      !within_limit(name, args, count, "", "the path's length over --sizes", exit))
    return exit;
  Progress progress(name, args.has("quiet"));
  progress.stage("extruding: about " + filum_tool::brief(count, 3) + " elements");

  tavix::dense2D<double> pos;
  tavix::dense1D<unsigned int, 8> out;
  filum_tool::Call call;
  int const status =
      p.from.size() == 2 ? extrude_2d(p, pos, out, call) : extrude_3d(p, W, pos, out, call);
  if (status < 0) return fail(name, explain_status(call, status, nullptr, args));

  filum_tool::PictureInfo info;
  info.title = std::string("filum extrude ") + (p.rotate ? "arc" : "line");
  info.input_dim = static_cast<int>(p.from.size());
  // The picture shows the given points: the start and, for an arc, the center appended to the same
  // flat coordinate list.
  info.input_nodes = p.from;
  if (p.rotate) info.input_nodes.insert(info.input_nodes.end(), p.center.begin(), p.center.end());
  filum_tool::LineMesh mesh = chain_mesh(pos, out);
  // Must run before the loop below, which reads the parameters it sets. With sizes 0.1 and 0.3, a
  // node at t = 0.5 gets 0.2; with a count, a path of length 2 in 8 elements gives 0.25 at every
  // node.
  chord_params(mesh);
  // The size of the linear law at each node: h0 to h1 along the path.
  for (double t : mesh.params)
    mesh.sizes.push_back(p.by_sizes ? p.h0 + (p.h1 - p.h0) * t : length / p.nefs);
  return write_outputs(name, args, mesh, info, progress);
}

}  // namespace filum_cli
