# Helpers shared by every module's CMakeLists.txt.

# creak_test(NAME SOURCES... LIBS lib... [LOCK resource]): a GoogleTest executable registered
# with CTest. Tests that share a LOCK (the software GL of the X server, say) never run at once,
# so a parallel ctest cannot starve their timing-sensitive frames.
function(creak_test name)
  if(NOT CREAK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LOCK" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(props ENVIRONMENT "CREAK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       PROPERTIES ${props})
endfunction()

# creak_bench(NAME SOURCES... LIBS lib...): a Google Benchmark executable (not a test).
function(creak_bench name)
  if(NOT CREAK_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
