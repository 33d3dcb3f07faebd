# Writes a C++ program that takes the address of every function the header
# HEADER declares with FILUM_API in namespace tavix::filum, so that building
# and linking it proves each one is defined and exported under exactly the
# declared signature.
# Usage: cmake -DHEADER=path/filum.h -DOUTPUT=path/every_function.cpp -P every_function.cmake
file(READ "${HEADER}" text)
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
string(REPLACE "\n" " " text "${text}")
# Only the library's own namespace: the declarations after its opening line.
string(FIND "${text}" "namespace tavix::filum {" start)
if(start LESS 0)
  message(FATAL_ERROR "no namespace tavix::filum in ${HEADER}")
endif()
string(SUBSTRING "${text}" ${start} -1 text)
string(REGEX MATCHALL "FILUM_API[^;{}]*" declarations "${text}")
set(body "")
set(count 0)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE " +" " " declaration "${declaration}")
  if(NOT declaration MATCHES "^FILUM_API (.*[^A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*) ?\\((.*)\\) ?$")
    message(FATAL_ERROR "cannot read the declaration: ${declaration}")
  endif()
  set(result "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  # A pointer type takes no default arguments.
  string(REGEX REPLACE " ?=[^,]*" "" parameters "${CMAKE_MATCH_3}")
  math(EXPR count "${count} + 1")
  string(APPEND body "  {\n    ${result}(*f)(${parameters}) = &tavix::filum::${name};\n    n += f != nullptr;\n  }\n")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no exported function found in ${HEADER}")
endif()
get_filename_component(header_name "${HEADER}" NAME)
file(WRITE "${OUTPUT}" "#include <${header_name}>\n\n#include <cstdio>\n\nusing namespace tavix;\nusing namespace tavix::filum;\n\nint main() {\n  int n = 0;\n${body}  std::printf(\"%d exported functions reached\\n\", n);\n  return n == ${count} ? 0 : 1;\n}\n")
