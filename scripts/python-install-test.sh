#!/usr/bin/env bash
# Tests an install route of the Python module into a scratch directory, then
# imports the installed module from elsewhere and meshes a line with it.
#   python-install-test.sh prefix SOURCE_DIR BUILD_DIR PYTHON
#     cmake --install of the build tree into a prefix: the module lands in
#     PREFIX/lib/pythonX.Y/site-packages and finds the installed library.
#   python-install-test.sh pip SOURCE_DIR BUILD_DIR PYTHON
#     pip install of a copy of the sources into a venv of PYTHON that sees the
#     system's packages, offline and without build isolation.
set -euo pipefail
route=$1 source=$2 build=$3 python=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # never import the module of the source or build tree
# The installed module must find its library by itself.
unset LD_LIBRARY_PATH

# Runs the interpreter $1: imports filum from the directory $2, meshes a
# line, and checks where the library's code came from: $3 is "installed"
# (the libfilum of the prefix $4) or "inside" (no libfilum loaded at all).
check() {
  local interpreter=$1
  shift
  "$interpreter" - "$@" <<'PY'
import sys
where, library, prefix = sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else ""
import filum
assert filum.__file__.startswith(where), (filum.__file__, where)
pos, line, params, sizes = filum.mesh_line([[0.0, 0.0], [4.0, 0.0], [4.0, 3.0]], [0, 1, 2],
                                           [0.5, 0.5, 1.0])
assert len(line) > 3 and params[0] == 0 and params[-1] == 1, (line, params)
loaded = [l.split()[-1] for l in open("/proc/self/maps") if "libfilum" in l]
if library == "installed":
    assert loaded and all(p.startswith(prefix) for p in loaded), loaded
else:
    assert not loaded, loaded
print("filum", filum.version(), "from", filum.__file__, ":", len(line), "nodes")
PY
}

version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
case $route in
  prefix)
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null
    site=$prefix/lib/python$version/site-packages
    PYTHONPATH=$site check "$python" "$site" installed "$prefix"
    ;;
  pip)
    # A copy of the sources without build trees, as a fresh clone has them.
    mkdir "$work/src"
    tar -C "$source" --exclude='./build*' --exclude=./out --exclude=./.git \
      --exclude='*.egg-info' -cf - . | tar -C "$work/src" -xf -
    "$python" -m venv --system-site-packages "$work/venv"
    PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
      "$work/venv/bin/pip" install -q --no-build-isolation --no-index "$work/src"
    (unset PYTHONPATH && check "$work/venv/bin/python" "$work/venv" inside)
    ;;
  *)
    echo "usage: $0 prefix|pip SOURCE_DIR BUILD_DIR PYTHON" >&2
    exit 2
    ;;
esac
