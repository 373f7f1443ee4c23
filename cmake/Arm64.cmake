# Cross-build for ARM64 Linux (the target's architecture) with the host's Clang, against the
# system root that scripts/arm64 makes in build/arm64-root from Debian's arm64 packages. The
# programs run on the host under qemu-user. Used by the arm64 preset.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

# The root sits at a fixed place in the tree, so that every try_compile finds it too.
get_filename_component(KALVET_ARM64_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build/arm64-root ABSOLUTE)
if(NOT EXISTS ${KALVET_ARM64_ROOT}/usr/include)
  message(FATAL_ERROR "no ARM64 system root in ${KALVET_ARM64_ROOT}: scripts/arm64 makes it")
endif()
set(CMAKE_SYSROOT ${KALVET_ARM64_ROOT})

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)

# The host has no ARM64 binutils. CMake links its first test program before the project's own
# settings name mold, so the linker is named here.
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT -fuse-ld=mold)
endforeach()

# Libraries, headers and CMake packages come from the root; programs that run during the build
# (protoc, javac, python3 with libclang) are the host's. Headers fall back to the host's, for the
# one kind the root lacks: JNI's, which come with the JDK that compiles the jars and are the same
# files for every architecture.
set(CMAKE_FIND_ROOT_PATH ${KALVET_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KALVET_ARM64_ROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${KALVET_ARM64_ROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${KALVET_ARM64_ROOT}/usr/lib/pkgconfig:${KALVET_ARM64_ROOT}/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# Test discovery and add_test run the target's programs through qemu, which loads their
# libraries from the root. Programs that start others (the player from a script, death tests)
# need the kernel to do the same: scripts/arm64 registers binfmt_misc and sets QEMU_LD_PREFIX.
find_program(KALVET_QEMU qemu-aarch64-static)
if(KALVET_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KALVET_QEMU} -L ${KALVET_ARM64_ROOT})
endif()
