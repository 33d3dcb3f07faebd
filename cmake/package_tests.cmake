# Tests of the installed package and of the library's exported interface.
find_program(FILUM_NM nm)
find_program(FILUM_PKG_CONFIG pkg-config)

add_test(NAME Package.InstalledConsumerBuildsBothWays
  COMMAND ${PROJECT_SOURCE_DIR}/tests/package/install_consumer.sh
    ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/tests/package/consumer
    ${CMAKE_CXX_COMPILER})
set_tests_properties(Package.InstalledConsumerBuildsBothWays PROPERTIES
  TIMEOUT 300 REQUIRED_FILES "${FILUM_PKG_CONFIG}")

add_test(NAME Package.ExportsOnlyNamespaceTavix
  COMMAND ${PROJECT_SOURCE_DIR}/tests/package/exported_symbols.sh $<TARGET_FILE:filum>)
set_tests_properties(Package.ExportsOnlyNamespaceTavix PROPERTIES
  REQUIRED_FILES "${FILUM_NM}")
