# Toolchain of both build trees: MinGW-w64 i686, in the thread model that
# SXS_THREAD_MODEL names:
#   win32: the shipped executable; its static runtime imports nothing that
#          Windows XP lacks;
#   posix: the test programs and benchmarks; GoogleTest needs std::mutex.
set(SXS_THREAD_MODEL win32 CACHE STRING
    "Thread model of the MinGW-w64 compilers: win32 (the shipped executable) or posix (the tests)")
if(NOT SXS_THREAD_MODEL MATCHES "^(win32|posix)$")
  message(FATAL_ERROR "SXS_THREAD_MODEL is \"${SXS_THREAD_MODEL}\": win32 or posix")
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${SXS_THREAD_MODEL})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${SXS_THREAD_MODEL})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
