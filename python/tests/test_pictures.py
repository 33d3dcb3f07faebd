"""Pictures of filum.CurveMesh: the SVG of Jupyter and filum.plot."""
import math
import shutil
import subprocess
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import filum


def spiral_mesh(n=400, size=0.2, dim=2):
    t = np.linspace(0, 10 * math.pi, n)
    points = np.column_stack([(1 + t) * np.cos(t), (1 + t) * np.sin(t)])
    if dim == 3:
        points = np.column_stack([points, 0.3 * t])
    return filum.mesh(filum.Polyline(points), size)


@pytest.mark.parametrize("n, size", [(400, 0.5), (200000, 0.002)], ids=["small", "huge"])
def test_the_svg_is_the_command_line_s_drawing_and_renders(tmp_path, n, size):
    mesh = spiral_mesh(n, size)
    svg = mesh._repr_svg_()
    root = ET.fromstring(svg)
    assert root.tag.endswith("svg")
    assert f"({len(mesh.edges)} elements, {len(mesh.points)} nodes)" in svg
    # Thinned to the picture: a mesh of some 10^5 nodes stays small.
    assert len(svg) < 1_000_000, len(svg)
    if shutil.which("rsvg-convert") is None:
        pytest.skip("rsvg-convert is not installed")
    path = tmp_path / "mesh.svg"
    path.write_text(svg)
    subprocess.run(["rsvg-convert", "-o", str(tmp_path / "mesh.png"), str(path)], check=True)


@pytest.mark.parametrize("dim", [2, 3])
def test_plot_colours_each_edge_by_its_target_size(dim):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    mesh = spiral_mesh(300, 0.3, dim)
    ax = filum.plot(mesh)
    assert (ax.name == "3d") == (dim == 3)
    lines = ax.collections[0]
    edges = np.asarray(mesh.edges)
    assert len(lines.get_array()) == len(edges)
    np.testing.assert_allclose(lines.get_array(),
                               0.5 * (mesh.sizes[edges[:, 0]] + mesh.sizes[edges[:, 1]]))
    assert len(ax.figure.axes) == 2  # the plot and its colour bar
    matplotlib.pyplot.close(ax.figure)
