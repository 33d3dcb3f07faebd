# Tests of the installed package and of the library's exported interface.
find_program(FILUM_NM nm)
find_program(FILUM_PKG_CONFIG pkg-config)

# An instrumented library needs its sanitizer runtime in the consumer too.
set(FILUM_CONSUMER_LINK_FLAGS "")
if(FILUM_SANITIZE STREQUAL "address" OR FILUM_FUZZ)
  set(FILUM_CONSUMER_LINK_FLAGS "-fsanitize=address,undefined")
elseif(FILUM_SANITIZE STREQUAL "thread")
  set(FILUM_CONSUMER_LINK_FLAGS "-fsanitize=thread")
endif()

add_test(NAME Package.InstalledConsumerBuildsBothWays
  COMMAND ${PROJECT_SOURCE_DIR}/tests/package/install_consumer.sh
    ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/tests/package/consumer
    ${CMAKE_CXX_COMPILER} "${FILUM_CONSUMER_LINK_FLAGS}")
set_tests_properties(Package.InstalledConsumerBuildsBothWays PROPERTIES
  TIMEOUT 300 REQUIRED_FILES "${FILUM_PKG_CONFIG}")

add_test(NAME Package.ExportsOnlyNamespaceTavix
  COMMAND ${PROJECT_SOURCE_DIR}/tests/package/exported_symbols.sh $<TARGET_FILE:filum>)
set_tests_properties(Package.ExportsOnlyNamespaceTavix PROPERTIES
  REQUIRED_FILES "${FILUM_NM}")
