"""Builds the Python module filum with the project's CMake for pip.

The module is built with the library's code inside it (FILUM_PYTHON_STATIC),
so that the installed module needs no libfilum beside it. The interpreter
running pip is the one the module is built for.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        source = Path(__file__).resolve().parent
        build = Path(self.build_temp).resolve() / "cmake"
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        subprocess.run(
            [
                "cmake", "-S", str(source), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release",
                f"-DPython3_EXECUTABLE={sys.executable}",
                "-DFILUM_PYTHON=ON", "-DFILUM_PYTHON_STATIC=ON",
                "-DFILUM_BUILD_TESTS=OFF",
            ],
            check=True,
        )
        command = ["cmake", "--build", str(build), "--target", "filum_python"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            command += ["--parallel", str(os.cpu_count() or 1)]
        subprocess.run(command, check=True)
        built = next((build / "python").glob("filum*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    ext_modules=[CMakeExtension("filum")],
    cmdclass={"build_ext": CMakeBuild},
    packages=[],
)
