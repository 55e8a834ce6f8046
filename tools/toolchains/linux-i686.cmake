# 32-bit x86 Linux build on an x86-64 Debian host (-m32): the compilers of
# g++-multilib, and the i386 libraries of multiarch (libgmp-dev:i386,
# libgtest-dev:i386, ...) for the tests and benchmarks. This is how the code
# of the 32-bit Windows DLL is built, tested and measured natively here.
#
# CMAKE_SYSTEM_NAME stays unset: the programs run on the build machine, so
# this is not cross-compiling and the tests are built and run as usual.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# Libraries, headers and package files from the i386 multiarch directories
# (/usr/lib/i386-linux-gnu, /usr/include/i386-linux-gnu), never the x86-64 ones.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
