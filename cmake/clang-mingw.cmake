# What both flavours of the library's own build share: clang and lld for the MinGW-w64 target,
# against Debian's MinGW-w64 headers and its GCC runtime (libstdc++, libgcc, winpthread, the posix
# thread variant). clang writes CodeView beside DWARF and lld writes it into a PDB, which Visual
# Studio and WinDbg read (GCC writes DWARF only). The flavour's toolchain file sets
# CMAKE_SYSTEM_PROCESSOR and TOOLCHAIN_PREFIX, then includes this one.
set(CMAKE_SYSTEM_NAME Windows)

find_program(UVCCAM_CLANG NAMES clang clang-14 REQUIRED)
find_program(UVCCAM_CLANGXX NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_C_COMPILER ${UVCCAM_CLANG})
set(CMAKE_CXX_COMPILER ${UVCCAM_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
# binutils for resources and for splitting the DWARF off the shipped programs.
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_OBJCOPY ${TOOLCHAIN_PREFIX}-objcopy CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${TOOLCHAIN_PREFIX}-objdump CACHE FILEPATH "")

# clang finds a GCC installation by its version folder, lib/gcc/<target>/<version>, and takes
# from it the C++ headers, libstdc++, libgcc and crtbegin.o (which registers the DWARF unwind
# tables that 32-bit exceptions need). Debian names that folder "12-posix", which clang 14 does
# not read as a version; a sysroot in the build tree shows the same installation under the plain
# version, and the rest of the MinGW-w64 tree as it is.
set(_gcc_dir /usr/lib/gcc/${TOOLCHAIN_PREFIX})
file(GLOB _gcc_versions LIST_DIRECTORIES true RELATIVE ${_gcc_dir} ${_gcc_dir}/*-posix)
list(SORT _gcc_versions COMPARE NATURAL ORDER DESCENDING)
list(GET _gcc_versions 0 _gcc_version)
if(NOT _gcc_version)
    message(FATAL_ERROR "no posix MinGW-w64 GCC in ${_gcc_dir}: ./run setup installs it")
endif()
string(REGEX REPLACE "-posix$" "" _gcc_plain ${_gcc_version})
set(CMAKE_SYSROOT ${CMAKE_BINARY_DIR}/mingw-sysroot)
file(MAKE_DIRECTORY ${CMAKE_SYSROOT}/lib/gcc/${TOOLCHAIN_PREFIX})
file(CREATE_LINK ${_gcc_dir}/${_gcc_version} ${CMAKE_SYSROOT}/lib/gcc/${TOOLCHAIN_PREFIX}/${_gcc_plain}
    SYMBOLIC)
file(CREATE_LINK /usr/${TOOLCHAIN_PREFIX} ${CMAKE_SYSROOT}/${TOOLCHAIN_PREFIX} SYMBOLIC)

# The posix thread variant's libstdc++ needs winpthread, which GCC's driver adds by itself (lld
# takes an archive wherever it stands on the line).
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -lpthread")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every Windows program of the build runs under Wine in the build tree's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
