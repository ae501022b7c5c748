# Cross-compilation with MinGW-w64 (i686).
# The win32 thread model: its static run-time needs no threads library. The posix model's
# libgcc and libstdc++ call winpthread (once, mutexes, keys) even in a program that starts no
# thread, and linked statically that put 32 KB of it into setup.exe. Nothing of the system
# uses std::thread or std::mutex; GoogleTest is built without them (tests/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
