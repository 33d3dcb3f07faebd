#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing: with
# apt-get when running as root, otherwise stops and names them.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for cmd_pkg in cmake:cmake g++:g++ make:make pkg-config:pkg-config; do
  command -v "${cmd_pkg%%:*}" >/dev/null 2>&1 || need+=("${cmd_pkg##*:}")
done
# FILUM_BENCH=1 adds what the benchmarks of bench/ need.
bench_pkgs=()
if [ "${FILUM_BENCH:-0}" = 1 ]; then bench_pkgs+=(libbenchmark-dev); fi
# The Python module and its tests: pybind11, NumPy and pytest for the
# system interpreter; venv, pip and setuptools for the tests of its two
# install routes; meshio checks that the meshes we write load in a reader
# other than our own.
python_pkgs=(python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
  python3-meshio python3-venv python3-pip python3-setuptools)
# Readers other than our own of the files we write: rsvg-convert renders
# every SVG picture, Gmsh checks the MSH files for duplicate nodes.
reader_pkgs=(librsvg2-bin gmsh)
# Networks of curves: a header-only JSON library for the command line's
# GeoJSON reader, and Gmsh's Python module, which fills a domain from the
# curves of a network's MSH file.
network_pkgs=(nlohmann-json3-dev python3-gmsh)
for pkg in liblapack-dev libgtest-dev "${python_pkgs[@]}" "${reader_pkgs[@]}" "${network_pkgs[@]}" \
    ${bench_pkgs[@]+"${bench_pkgs[@]}"} ${FILUM_EXTRA_PACKAGES:-}; do
  have_pkg "$pkg" || need+=("$pkg")
done

if [ ${#need[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
else
  echo "setup: missing packages: ${need[*]}" >&2
  echo "setup: install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
