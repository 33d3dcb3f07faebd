# Installs the built library into SCRATCH/prefix, then configures, builds
# and runs each example of EXAMPLES as its own project against it.
function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
set(prefix ${SCRATCH}/prefix)
run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(example ${EXAMPLES})
  set(build ${SCRATCH}/${example})
  run_step("configure ${example}" ${CMAKE_COMMAND} -S ${EXAMPLES_DIR}/${example} -B ${build}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
  run_step("build ${example}" ${CMAKE_COMMAND} --build ${build})
  run_step("run ${example}" ${build}/example_${example})
  message(STATUS "${example}: built and ran against the installed package")
endforeach()
# The command-line mesher is installed too.
run_step("installed filum --version" ${prefix}/bin/filum --version)
