# Cross-compiles for 64-bit ARM Linux with Debian's aarch64 toolchain, against the
# arm64 libraries of Debian's multiarch (libcurl4-openssl-dev:arm64, libgtest-dev:arm64).
# The aarch64 compiler fuses multiply-adds unless told not to; QvrFlags.cmake's
# -ffp-contract=off, on every target, is what keeps its bits the x86-64 ones.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES aarch64-linux-gnu-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES aarch64-linux-gnu-g++ REQUIRED)

# Programs are found for the build machine, libraries and headers for the target.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config (FindCURL asks it first) reads the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig)

# Test programs built here run under qemu's user-mode emulator (scripts/run-aarch64).
find_program(QVR_QEMU_AARCH64 NAMES qemu-aarch64)
if(QVR_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/run-aarch64)
endif()
