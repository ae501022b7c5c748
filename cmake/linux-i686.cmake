# The benchmarks' i686 build on a Linux x86_64 host (Debian's multilib): the reader and its
# decoders compiled as the Windows product compiles them (cmake/mingw-i686.cmake: the
# compiler's default -march=pentiumpro, x87 arithmetic, no SSE2 but where a function asks for
# it, -Os, code at a fixed address rather than Debian's default position-independent one,
# which would take one of i686's few registers), against the i386 zlib and libdeflate (zlib1g-dev:i386, libdeflate-dev:i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -march=pentiumpro -fno-pie")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=pentiumpro -fno-pie -fno-ipa-sra -fno-declone-ctor-dtor")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -no-pie")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
