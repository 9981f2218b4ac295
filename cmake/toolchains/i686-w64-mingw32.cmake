# SPDX-License-Identifier: MIT
# Cross build of the real 32-bit VELMORA.DLL with Debian's mingw-w64. The -posix compilers
# carry the C++ threads that GoogleTest needs; Wine runs the test programs and the table
# builder, so ctest and the build work unchanged.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Replaced by the build tree's own runner (a private WINEPREFIX) in the top CMakeLists.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
