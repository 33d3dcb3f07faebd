// Names, synopses, help texts and options of the subcommands.
#include "run.h"

namespace filum_cli {

Command line_command() {
  return {"line", "filum line [options] POINTS -o OUT.msh",
          "remesh a polyline under sizes or metrics (mesh_line)",
          "Remeshes the polyline through the points of POINTS, in file order. Each point\n"
          "carries a target size (a size column, or --size for all) or an anisotropic\n"
          "metric (columns m11 m12 m22 in 2D, m11 m12 m22 m13 m23 m33 in 3D). The first\n"
          "and last points are kept; every node between them is new.\n"
          "\n"
          "POINTS holds one point per line, values separated by commas or spaces; lines\n"
          "starting with '#' are skipped. Example:\n"
          "    x,y,size\n    0,0,0.1\n    1,0,0.3\n",
          join_options({input_options(), count_options(), limit_options(), output_options()})};
}

Command straight_command() {
  std::vector<OptionSpec> options = input_options();
  options.push_back({"elements", 0, "N",
                     "about N elements in all: the size is the polyline's length over N "
                     "(replaces sizes)",
                     Value::count, nullptr});
  options.push_back(
      {"even", 0, nullptr, "give every segment an even element count", Value::flag, nullptr});
  for (OptionSpec const& o : join_options({limit_options(), output_options()}))
    options.push_back(o);
  return {"straight", "filum straight [options] POINTS -o OUT.msh",
          "mesh each segment of a polyline, keeping every point (mesh_straight)",
          "Meshes each straight segment between consecutive points of POINTS on its own,\n"
          "with a geometric progression between the sizes (or metrics) of its two ends.\n"
          "Every input point stays a node of the result. POINTS is read as by\n"
          "'filum line'.\n",
          options};
}

Command spline_command() {
  std::vector<OptionSpec> spline_options = {
      {"tangent-ends", 0, nullptr,
       "the first and last points only steer the end tangents and are not meshed "
       "(default: both ends free, every point is on the curve)",
       Value::flag, nullptr},
      {"gradation", 0, "G",
       "largest growth of the size between neighbouring samples, e.g. 0.2 (default: none)",
       Value::non_negative, nullptr},
      {"background-size", 0, "H", "size along the curve between the points, before grading",
       Value::positive, "gradation"},
  };
  return {"spline", "filum spline [options] POINTS -o OUT.msh",
          "mesh the smooth spline through the points (mesh_spline)",
          "Meshes the smooth curve that passes through the points of POINTS, in order,\n"
          "under a size or metric per point (read as by 'filum line'). The first and\n"
          "last points end the curve; the interior points are on it but are not kept:\n"
          "every node between the ends is new. A negative --chordal-error bounds the\n"
          "sag relative to the radius of curvature, e.g. -0.001.\n",
          join_options({input_options(), count_options(), spline_options, limit_options(),
                        output_options()})};
}

Command extrude_command() {
  return {
      "extrude",
      "filum extrude --from P (--translate V | --center C --angle DEG [--axis A]) "
      "(--elements N | --sizes H0[,H1]) -o OUT.msh",
      "a straight line or a circular arc of new nodes from a point (extrude_*)",
      "Generates a line of new nodes starting at the point --from: along the vector\n"
      "--translate, or about --center by --angle degrees (2D: counter-clockwise for\n"
      "a positive angle; 3D: right-handed about the direction --axis). Either\n"
      "--elements gives the element count (even spacing) or --sizes gives the sizes\n"
      "at the start and the end (one value: the same at both), graded geometrically.\n"
      "Points have 2 or 3 comma-separated coordinates, e.g. --from 1,0.\n",
      join_options({{
                        {"from", 0, "X,Y[,Z]", "start point", Value::text, nullptr},
                        {"translate", 0, "VX,VY[,VZ]", "translation vector of a straight line",
                         Value::text, nullptr},
                        {"center", 0, "CX,CY[,CZ]", "centre of an arc (3D: a point of the axis)",
                         Value::text, nullptr},
                        {"angle", 0, "DEG", "angle of an arc, in degrees", Value::real, nullptr},
                        {"axis", 0, "AX,AY,AZ", "direction of a 3D arc's axis", Value::text,
                         nullptr},
                        {"elements", 0, "N", "element count", Value::count, nullptr},
                        {"sizes", 0, "H0[,H1]", "sizes at the start and the end", Value::text,
                         nullptr},
                        {"even", 0, nullptr, "with --sizes: make the element count even",
                         Value::flag, nullptr},
                    },
                    limit_options(),
                    output_options()})};
}

}  // namespace filum_cli
