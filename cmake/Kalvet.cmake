# kalvet_library(NAME folder DEPS ...): one library per folder, built from every .cpp in it
# and its subfolders. Public headers are included as "engine/base/log.h" and so on.
function(kalvet_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE _nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_list ${_nested_lists})
    get_filename_component(_dir ${_list} DIRECTORY)
    list(FILTER _sources EXCLUDE REGEX "^${_dir}/")
  endforeach()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/engine/base/pch.h)
endfunction()

# kalvet_test(NAME sources... DEPS ... [THREADED] [COUNTS_ALLOCATIONS]): one GoogleTest program;
# its cases run in parallel under CTest. THREADED tests also run under the thread sanitizer.
# COUNTS_ALLOCATIONS programs replace operator new, as the thread sanitizer does, so they are left
# out of that build. The thread sanitizer build makes only the THREADED programs: the others stay
# targets (so that the folders' own settings still apply) but are not built or run.
function(kalvet_test name)
  cmake_parse_arguments(ARG "THREADED;COUNTS_ALLOCATIONS" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_COUNTS_ALLOCATIONS AND "thread" IN_LIST KALVET_SANITIZE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/private_temp_folder.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_COUNTS_ALLOCATIONS)
    target_link_libraries(${name} PRIVATE kalvet_test_allocations)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_precompile_headers(${name} REUSE_FROM kalvet_test_pch)
  if("thread" IN_LIST KALVET_SANITIZE AND NOT ARG_THREADED)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(_label unit)
  if(ARG_THREADED)
    set(_label threaded)
    if("thread" IN_LIST KALVET_SANITIZE)
      target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/tsan_suppressions.cpp)
    endif()
  endif()
  # Listing a program's tests runs it once: under emulation on a loaded machine that takes far
  # longer than the 5 s that CMake allows by default.
  set(_discovery 60)
  if(CMAKE_CROSSCOMPILING)
    set(_discovery 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${_discovery}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${_label} ENVIRONMENT "KALVET_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# kalvet_reflect(TARGET): the type table of TARGET's folder. tools/reflect reads the folder's
# annotated headers at build time (again only when one of them changes) and writes one file of
# thunks into the build tree, compiled into TARGET. Any program that links TARGET gets its types.
find_program(KALVET_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KALVET_PYTHON)
  find_program(KALVET_PYTHON NAMES python3 REQUIRED)
endif()
# A cross-build parses the headers as the target's compiler does: the host's libclang reads the
# target's system headers only with the target's triple and root.
set(KALVET_REFLECT_TARGET_FLAGS "")
if(CMAKE_CXX_COMPILER_TARGET)
  string(APPEND KALVET_REFLECT_TARGET_FLAGS "--target=${CMAKE_CXX_COMPILER_TARGET}\n")
endif()
if(CMAKE_SYSROOT)
  string(APPEND KALVET_REFLECT_TARGET_FLAGS "--sysroot=${CMAKE_SYSROOT}\n")
endif()
function(kalvet_reflect target)
  file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE _nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_list ${_nested_lists})
    get_filename_component(_dir ${_list} DIRECTORY)
    list(FILTER _headers EXCLUDE REGEX "^${_dir}/")
  endforeach()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_types.cpp)
  set(_flags ${CMAKE_CURRENT_BINARY_DIR}/${target}_reflect_flags.txt)
  set(_dirs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  file(GENERATE OUTPUT ${_flags}
    CONTENT "${KALVET_REFLECT_TARGET_FLAGS}-I${PROJECT_SOURCE_DIR}/src\n$<$<BOOL:${_dirs}>:-I$<JOIN:${_dirs},\n-I>>\n")
  string(MAKE_C_IDENTIFIER "kalvet_reflect_${target}" _anchor)
  set(_names ${CMAKE_CURRENT_BINARY_DIR}/${target}_types.names)
  add_custom_command(OUTPUT ${_out} BYPRODUCTS ${_names}
    COMMAND ${KALVET_PYTHON} ${PROJECT_SOURCE_DIR}/tools/reflect/reflect.py
            --out ${_out} --anchor ${_anchor} --flags ${_flags} ${_headers}
    DEPENDS ${_headers} ${PROJECT_SOURCE_DIR}/tools/reflect/reflect.py ${_flags}
    COMMENT "Type table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
  # The libraries with tables, for the tests that walk the whole table.
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "STATIC_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY KALVET_TABLE_LIBRARIES ${target})
  endif()
  # What the framework's own tables bind (one line a type or member), for the test that looks for
  # each from a script in the player.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/src/" _at)
  if(_at EQUAL 0)
    set_property(GLOBAL APPEND PROPERTY KALVET_TABLE_NAMES ${_names})
  endif()
  target_link_libraries(${target} PUBLIC kalvet_engine_reflect)
  # A static link keeps an object file only when something names it: the anchor does.
  target_link_options(${target} INTERFACE "LINKER:-u,${_anchor}")
endfunction()
