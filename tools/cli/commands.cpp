// Names, synopses, help texts and options of the subcommands.
#include "run.h"

namespace filum_cli {

// Builds the description of one subcommand as plain data: name, synopsis, one-line summary, help
// text and options. The functions below do the same for the others. Nothing is read or meshed
// here; option names must match the strings the run functions look up, and shared groups come from
// helpers so that commands agree on them.
Command line_command() {
  std::vector<OptionSpec> line_options = curve_options();
  // The shared curve options hold no gradation, and spline_command declares its own. Moving this
  // entry into curve_options would give the spline command the option twice.
  line_options.push_back({"gradation", 0, "G",
                          "largest change of the size per unit length along the curve, e.g. "
                          "0.2 (default: none)",
                          Value::non_negative, nullptr});
  // The help says "equals" in the strict sense: run_curve compares the first and last points
  // coordinate by coordinate without a tolerance, and needs at least 3 points for a ring. Ends
  // that differ in the last digit are meshed open.
  return {"line", "filum line [options] POINTS -o OUT.msh",
          "remesh a polyline under sizes or metrics, open or a ring (mesh_curve)",
          "Remeshes the polyline through the points of POINTS, in file order. Each point\n"
          "carries a target size (a size column, or --size for all) or an anisotropic\n"
          "metric (columns m11 m12 m22 in 2D, m11 m12 m22 m13 m23 m33 in 3D). The first\n"
          "and last points are kept; every node between them is new, except the points\n"
          "kept by --feature-angle. When the first point equals the last the polyline is\n"
          "a ring, meshed closed with one seam node (--open meshes it open). Every run\n"
          "reports the elements, the largest deviation from the polyline, the range of\n"
          "edge length / size, the largest ratio of neighbouring edges and, in 2D, the\n"
          "crossings of the new line. Under a distribution law (--first-size and --growth,\n"
          "--tanh, --bump, --cosine, or --elements alone) the nodes are placed instead at\n"
          "the law's distances along the curve, as 'filum straight --from' places them.\n"
          "\n"
          "POINTS holds one point per line, values separated by commas or spaces; lines\n"
          "starting with '#' are skipped. Example:\n"
          "    x,y,size\n    0,0,0.1\n    1,0,0.3\n",
          join_options({input_options(), count_options(), line_options, limit_options(),
                        output_options()})};
}

// Describes two forms under one name: a POINTS file, and a single segment given by --from and
// --to. The options of both share one list, so the run functions have to refuse mixtures, such as
// --elements with --size for a file.
Command straight_command() {
  std::vector<OptionSpec> options = input_options();
  // Has two roles. For a file it sets a uniform size, so a polyline of length 10 with N = 4 gets
  // size 2.5, though each segment still has at least one element. With --from it is the count of
  // the law.
  options.push_back({"elements", 0, "N",
                     "about N elements in all: the size is the polyline's length over N "
                     "(replaces sizes)",
                     Value::count, nullptr});
  // Applies to the file form; run_straight_law refuses it with --from and --to.
  options.push_back(
      {"even", 0, nullptr, "give every segment an even element count", Value::flag, nullptr});
  // The last field names the option this one goes with, and --to points back at --from in the same
  // way. The value is plain text here; run_straight_law splits it into coordinates and asks --to
  // for as many as --from has.
  options.push_back({"from", 0, "X,Y[,Z]",
                     "with --to: mesh the one segment from this point under a law", Value::text,
                     "to"});
  options.push_back({"to", 0, "X,Y[,Z]", "end of the --from segment", Value::text, "from"});
  // Passing "from" ties the law options to the segment form. The curve commands pass a null
  // pointer instead, because there a law applies to the points of the file.
  for (OptionSpec const& o : law_options("from")) options.push_back(o);
  // Tied to --first-size, as it caps the growing cells of that law. In curve_options the same name
  // also limits ordinary sizes, so it has no partner there.
  options.push_back({"max-size", 0, "H",
                     "with --first-size: cells grow until this size, then stay uniform",
                     Value::real, "first-size"});
  for (OptionSpec const& o : join_options({limit_options(), output_options()}))
    options.push_back(o);
  // The synopsis spans two lines, one for each form, so a change to the options of one form
  // belongs in its own line.
  return {"straight",
          "filum straight [options] POINTS -o OUT.msh\n"
          "       filum straight --from X,Y --to X,Y (--first-size H (--growth R [--max-size H] | "
          "--elements N) | --tanh H0,H1 [--elements N] | --bump C --elements N | --cosine "
          "--elements N | --elements N | --size H) -o OUT.msh",
          "mesh each segment of a polyline, keeping every point (mesh_straight)",
          "Meshes each straight segment between consecutive points of POINTS on its own,\n"
          "with a geometric progression between the sizes (or metrics) of its two ends.\n"
          "Every input point stays a node of the result. POINTS is read as by\n"
          "'filum line'.\n"
          "\n"
          "With --from and --to it meshes that one segment under a distribution law\n"
          "instead: geometric from a first cell and a growth ratio (the least count whose\n"
          "ratio does not exceed --growth, the ratio solved so that the cells fill the\n"
          "segment exactly), two-sided tanh, bump, cosine, or uniform (--elements or\n"
          "--size alone). --elements gives the count where a law takes one. The summary\n"
          "prints what the law solved to.\n",
          options};
}

// Puts the options particular to splines first and then adds those shared with the line command.
Command spline_command() {
  // With --tangent-ends run_curve asks for at least 4 points and never closes a ring: of 4 points,
  // only the stretch from the second to the third is meshed. --background-size names --gradation
  // as its partner because the sizes grow towards it at that rate. --c2 only selects the kind of
  // curve in run_spline.
  std::vector<OptionSpec> spline_options = {
      {"tangent-ends", 0, nullptr,
       "the first and last points only steer the end tangents and are not meshed "
       "(default: both ends free, every point is on the curve)",
       Value::flag, nullptr},
      {"gradation", 0, "G",
       "largest change of the size per unit length along the curve, e.g. 0.2 (default: none)",
       Value::non_negative, nullptr},
      {"background-size", 0, "H",
       "size along the curve between the points, before grading: the sizes grow from the "
       "points' own to H at the rate --gradation allows",
       Value::positive, "gradation"},
      {"c2", 0, nullptr,
       "the interpolating cubic with continuous curvature (natural ends, periodic for a "
       "ring) instead of the chord-tangent spline",
       Value::flag, nullptr},
  };
  for (OptionSpec const& o : curve_options()) spline_options.push_back(o);
  // The sign of --chordal-error chooses between two limits in run_curve: 0.01 is set as an
  // absolute chordal error, while -0.001 becomes a relative sag of 0.001.
  return {"spline", "filum spline [options] POINTS -o OUT.msh",
          "mesh the smooth spline through the points, open or a ring (mesh_curve)",
          "Meshes the smooth curve that passes through the points of POINTS, in order,\n"
          "under a size or metric per point (read as by 'filum line'). The first and\n"
          "last points end the curve; the interior points are on it but are not kept:\n"
          "every node between the ends is new, and every node lies on the spline. A\n"
          "ring (first point equal to the last) is meshed closed and periodic, as smooth\n"
          "at its seam as anywhere. A positive --chordal-error holds on every edge; a\n"
          "negative one bounds the sag relative to the radius of curvature, e.g.\n"
          "-0.001. Every run reports what the mesh achieved, as 'filum line' does, and\n"
          "takes the distribution laws of 'filum line'.\n",
          join_options({input_options(), count_options(), spline_options, limit_options(),
                        output_options()})};
}

// Covers lines and arcs in one command: --translate asks for a line, --center with --angle for an
// arc. None of these options names a partner, so the valid combinations appear only in the
// synopsis and help.
Command extrude_command() {
  // The command's own options form the first group passed to join_options, written in place
  // because no other command shares them. --sizes is text rather than a number so that it can hold
  // one value or two.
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
