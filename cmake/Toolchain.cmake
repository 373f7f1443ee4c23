# Compiler settings shared by every target of the project.

find_program(KALVET_CCACHE ccache)
if(KALVET_CCACHE)
  # Paths inside the tree are hashed relative to it, so a second clone or worktree hits the cache.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KALVET_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

find_program(KALVET_MOLD mold)
if(KALVET_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The target is ARM64: chars are unsigned there, and no fused multiply-add may change results.
add_compile_options(-funsigned-char -ffp-contract=off)
add_compile_options(-Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)

set(KALVET_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address;undefined or thread")
if(KALVET_SANITIZE)
  list(JOIN KALVET_SANITIZE "," _san)
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
endif()
