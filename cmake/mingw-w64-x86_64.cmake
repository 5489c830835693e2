# Cross-compiles the libraries and the replay tool for 64-bit Windows with Debian's
# mingw-w64. The posix-threads variant of the compiler is used because the registry's
# std::mutex needs it with this compiler; the thread library is linked in statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QVR_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QVR_MINGW_PREFIX}-gcc-posix ${QVR_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QVR_MINGW_PREFIX}-g++-posix ${QVR_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QVR_MINGW_PREFIX}-windres)
find_program(QVR_MINGW_OBJDUMP NAMES ${QVR_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QVR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The header-only libraries come from the host's Debian packages (QvrHeaderLibraries.cmake).
set(QVR_HEADER_LIBRARY_DIR /usr/include)

# Test programs built here run under wine.
find_program(QVR_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(QVR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QVR_WINE})
endif()
