"""Gmsh fills a domain from the curves of a network MSH file.

Usage: gmsh_fill_domain.py FILE.msh LOOPS AREA

LOOPS lists the curve loops, ';' between loops and ',' between the curve tags
of one loop, the outer loop first (e.g. "1,2;3;4"). Gmsh reads the file, builds
a plane surface bounded by those loops of our curves and meshes it with
triangles. The script fails unless Gmsh reports no error, the triangles cover
AREA (the domain's area, computed by the caller from the boundary points), and
every boundary node of the triangle mesh is one of the file's nodes.
"""
import sys

import gmsh


def main(path, loops_text, area):
    gmsh.initialize()
    try:
        gmsh.option.setNumber("General.Terminal", 0)
        gmsh.logger.start()
        gmsh.open(path)
        ours = {tuple(round(c, 12) for c in gmsh.model.mesh.getNode(int(t))[0])
                for t in gmsh.model.mesh.getNodes()[0]}
        loops = [gmsh.model.geo.addCurveLoop([int(c) for c in loop.split(",")])
                 for loop in loops_text.split(";")]
        surface = gmsh.model.geo.addPlaneSurface(loops)
        gmsh.model.geo.synchronize()
        gmsh.model.mesh.generate(2)
        errors = [m for m in gmsh.logger.get() if m.startswith("Error")]
        if errors:
            raise SystemExit("gmsh errors: " + "; ".join(errors))
        types, _, nodes = gmsh.model.mesh.getElements(2, surface)
        if list(types) != [2]:
            raise SystemExit("expected triangles only, got element types %s" % list(types))
        covered = 0.0
        tri = nodes[0].reshape(-1, 3)
        coords = {}
        for t in set(tri.ravel()):
            coords[t] = gmsh.model.mesh.getNode(int(t))[0]
        for a, b, c in tri:
            pa, pb, pc = coords[a], coords[b], coords[c]
            covered += abs((pb[0] - pa[0]) * (pc[1] - pa[1]) - (pb[1] - pa[1]) * (pc[0] - pa[0])) / 2
        if abs(covered - area) > 1e-9 * max(1.0, abs(area)):
            raise SystemExit("triangles cover %.15g, the domain is %.15g" % (covered, area))
        # Boundary edges of the triangle mesh: edges of one triangle only.
        count = {}
        for a, b, c in tri:
            for e in ((a, b), (b, c), (c, a)):
                k = (min(e), max(e))
                count[k] = count.get(k, 0) + 1
        boundary = {n for e, k in count.items() if k == 1 for n in e}
        strangers = [n for n in boundary
                     if tuple(round(c, 12) for c in coords[n]) not in ours]
        if strangers:
            raise SystemExit("%d boundary nodes are not the file's nodes" % len(strangers))
        print("gmsh: %d triangles, area %.12g, %d boundary nodes, all ours"
              % (len(tri), covered, len(boundary)))
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]))
