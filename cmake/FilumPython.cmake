# Finds what the Python module needs: a Python 3 interpreter that imports
# NumPy, its development files, and pybind11. Sets FILUM_PYTHON_FOUND.
#
# The first python3 on PATH is not always the one with NumPy (version
# managers put their own interpreters first), so unless Python3_EXECUTABLE is
# given, every python3 on PATH is tried in order.

set(FILUM_PYTHON_FOUND OFF)

function(filum_python_imports_numpy exe result)
  execute_process(COMMAND "${exe}" -c "import numpy"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

if(NOT Python3_EXECUTABLE)
  string(REPLACE ":" ";" _filum_path "$ENV{PATH}")
  foreach(_dir IN LISTS _filum_path)
    if(_dir AND EXISTS "${_dir}/python3" AND NOT IS_DIRECTORY "${_dir}/python3")
      filum_python_imports_numpy("${_dir}/python3" _filum_ok)
      if(_filum_ok)
        set(Python3_EXECUTABLE "${_dir}/python3" CACHE FILEPATH
          "Python interpreter of the Python module (one that imports NumPy)")
        break()
      endif()
    endif()
  endforeach()
endif()

if(Python3_EXECUTABLE)
  filum_python_imports_numpy("${Python3_EXECUTABLE}" _filum_numpy)
  if(_filum_numpy)
    find_package(Python3 QUIET COMPONENTS Interpreter Development.Module)
  endif()
  if(Python3_FOUND)
    # pybind11's CMake files: from the Debian package, or from the
    # interpreter's pybind11 package when that is where they are.
    execute_process(COMMAND "${Python3_EXECUTABLE}" -c
      "import pybind11; print(pybind11.get_cmake_dir())"
      OUTPUT_VARIABLE _filum_pybind11_dir OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
    find_package(pybind11 CONFIG QUIET HINTS "${_filum_pybind11_dir}")
    if(pybind11_FOUND)
      set(FILUM_PYTHON_FOUND ON)
    endif()
  endif()
endif()
