// Pictures of filum.CurveMesh: the command line's SVG drawing for Jupyter
// (CurveMesh._repr_svg_), and filum.plot on matplotlib.
#include <pybind11/eval.h>

#include <sstream>

#include "binding.h"
#include "curve_result.h"
#include "writers.h"

namespace filum_python {
namespace {

// The mesh as the writers take it: nodes, edges and target sizes.
filum_tool::LineMesh line_mesh(CurveMesh const& c) {
  filum_tool::LineMesh mesh;
  // The three arrays are converted to contiguous row order, so that data() can be read as one flat
  // run. The locals keep any converted copy alive while it is read.
  auto const points = py::array_t<double, py::array::c_style | py::array::forcecast>(c.points);
  auto const edges = py::array_t<unsigned int, py::array::c_style | py::array::forcecast>(c.edges);
  auto const sizes = py::array_t<double, py::array::c_style | py::array::forcecast>(c.sizes);
  // An array that is not two-dimensional has no second extent to read, so the dimension falls back
  // to 2.
  mesh.dim = points.ndim() == 2 ? static_cast<int>(points.shape(1)) : 2;
  mesh.points.assign(points.data(), points.data() + points.size());
  // The ndim test guards shape(0) and the two-index access; an edge array of another rank gives a
  // mesh without edges.
  for (py::ssize_t e = 0; edges.ndim() == 2 && e < edges.shape(0); ++e)
    mesh.edges.push_back({edges.at(e, 0), edges.at(e, 1)});
  // Sizes are passed on only when there is exactly one per node; otherwise mesh.sizes stays empty,
  // so entries never pair with the wrong nodes.
  if (static_cast<std::size_t>(sizes.size()) == mesh.node_count())
    mesh.sizes.assign(sizes.data(), sizes.data() + sizes.size());
  return mesh;
}

// Writes the drawing to memory, because Jupyter takes the SVG as the string that _repr_svg_
// returns.
std::string svg_of(CurveMesh const& c) {
  filum_tool::LineMesh const mesh = line_mesh(c);
  filum_tool::PictureInfo info;
  info.title = c.closed ? "filum.CurveMesh, closed" : "filum.CurveMesh";
  info.input_dim = mesh.dim;
  std::ostringstream out;
  filum_tool::write_svg(out, mesh, info);
  return out.str();
}

// filum.plot, in Python: matplotlib is imported when it is called, so the
// module works without it.
char const* const kPlotSource = R"PY(
def plot(mesh, ax=None):
    """plot(mesh, ax=None) -> matplotlib Axes

Draws a filum.CurveMesh with matplotlib: its edges coloured by the target
size (the mean of the sizes at their two ends), with a colour bar, at equal
scales on the axes (3D meshes on 3D axes).

Parameters
----------
mesh : filum.CurveMesh
    The result of filum.mesh.
ax : matplotlib Axes or None, default None
    Where to draw; None: new axes on a new figure (3D axes for a 3D mesh).

Returns
-------
The Axes drawn on.

Raises
------
ImportError
    matplotlib is not installed (Debian: python3-matplotlib).
"""
    try:
        import matplotlib.pyplot as plt
    except ImportError as e:
        raise ImportError("filum.plot needs matplotlib (Debian: python3-matplotlib)") from e
    import numpy as np
    points = np.asarray(mesh.points, dtype=float)
    edges = np.asarray(mesh.edges, dtype=np.intp).reshape(-1, 2)
    sizes = np.asarray(mesh.sizes, dtype=float)
    three_d = points.ndim == 2 and points.shape[1] == 3
    if ax is None:
        fig = plt.figure()
        ax = fig.add_subplot(projection="3d" if three_d else None)
    segments = points[edges]
    colour = 0.5 * (sizes[edges[:, 0]] + sizes[edges[:, 1]]) if len(sizes) == len(points) \
        else np.zeros(len(edges))
    if three_d:
        from mpl_toolkits.mplot3d.art3d import Line3DCollection
        lines = Line3DCollection(segments, cmap="viridis")
    else:
        from matplotlib.collections import LineCollection
        lines = LineCollection(segments, cmap="viridis")
    lines.set_array(colour)
    ax.add_collection(lines)
    if three_d:
        lo, hi = points.min(axis=0), points.max(axis=0)
        ax.set_xlim(lo[0], hi[0]); ax.set_ylim(lo[1], hi[1]); ax.set_zlim(lo[2], hi[2])
        ax.set_box_aspect(np.maximum(hi - lo, 1e-12 * max(1.0, float(np.max(hi - lo)))))
    else:
        ax.autoscale_view()
        ax.set_aspect("equal", adjustable="datalim")
    ax.figure.colorbar(lines, ax=ax, label="target size")
    ax.set_title(f"{len(edges)} elements, {len(points)} nodes" + (", closed" if mesh.closed else ""))
    return ax
)PY";

}  // namespace

// Has to run after CurveMesh is registered in `m`, since the class is looked up there and the
// lookup raises when it is absent.
void register_pictures(py::module_& m) {
  py::object cls = m.attr("CurveMesh");
  // is_method makes the function bind like one defined in the class, so `c` receives the mesh on
  // which it is called.
  cls.attr("_repr_svg_") = py::cpp_function(
      [](CurveMesh const& c) { return svg_of(c); }, py::is_method(cls),
      "The mesh as an SVG picture, the drawing of the command line's .svg output.");
  py::dict scope;
  // A Python function takes its __module__ from the globals it is defined in, so plot presents
  // itself as part of filum.
  scope["__name__"] = "filum";
  // This runs only the `def`; the imports in its body wait for the first call. The function keeps
  // `scope` alive as its globals after this method returns.
  py::exec(kPlotSource, scope);
  m.attr("plot") = scope["plot"];
}

}  // namespace filum_python
