# The library's x86 (32-bit) build: clang and lld for MinGW-w64 i686 (clang-mingw.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
