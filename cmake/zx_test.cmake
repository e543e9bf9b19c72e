# zx_test(NAME SOURCES file... [LIBS lib...])
#
# Declares a GoogleTest executable beside the code it tests. The test main starts the core
# library with malloc-based allocation hooks and processor detection, so every test runs
# against an initialised library; CTest learns each case through gtest_discover_tests.
include(GoogleTest)

function(zx_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zx_test_main zxcore GTest::gtest ${ARG_LIBS})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    # One variable per property: the discovery script cannot carry a list value.
    PROPERTIES ENVIRONMENT "ZX_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "ZX_BIN_DIR=set:${CMAKE_BINARY_DIR}/bin")
endfunction()
