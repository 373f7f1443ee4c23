# kalvet_library(NAME folder DEPS ...): one library per folder, built from every .cpp in it
# and its subfolders. Public headers are included as "engine/base/log.h" and so on.
function(kalvet_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/engine/base/pch.h)
endfunction()

# kalvet_test(NAME sources... DEPS ... [THREADED] [COUNTS_ALLOCATIONS]): one GoogleTest program;
# its cases run in parallel under CTest. THREADED tests also run under the thread sanitizer.
# COUNTS_ALLOCATIONS programs replace operator new, as the thread sanitizer does, so they are left
# out of that build.
function(kalvet_test name)
  cmake_parse_arguments(ARG "THREADED;COUNTS_ALLOCATIONS" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_COUNTS_ALLOCATIONS AND "thread" IN_LIST KALVET_SANITIZE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_precompile_headers(${name} REUSE_FROM kalvet_test_pch)
  set(_label unit)
  if(ARG_THREADED)
    set(_label threaded)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${_label} ENVIRONMENT "KALVET_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
