# The SDK a host developer installs (cmake --install) or unpacks from the package (./run package):
#   bin/uvccam.dll, bin/uvccam.exe      stripped; each names its DWARF debug information, which
#                                       lies beside it (bin/uvccam.dll.debug), in a .gnu_debuglink
#   bin/uvccam.dll.pdb, uvccam.exe.pdb  their CodeView debug information, for Visual Studio and
#                                       WinDbg, named in each program's debug directory
#   lib/libuvccam.dll.a, lib/uvccam.lib import libraries for MinGW and for MSVC
#   include/uvccam.h
#   lib/cmake/uvccam/                   the CMake package: find_package(uvccam CONFIG)
#   bindings/dotnet/                    the .NET binding, the Camera class and the Any CPU loader
#   samples/                            hosts in C, C++ and C# (sdk/samples)
#   README.md                           the SDK's own (sdk/README.md.in, for this flavour)
#   CHANGELOG.md
# The virtual camera and the tests are not part of it. The folders of this build's programs and
# import libraries are cache variables: a build for another processor, installed into the same
# tree, sets folders of its own.
include(CMakePackageConfigHelpers)

set(UVCCAM_SDK_DIR ${CMAKE_BINARY_DIR}/sdk)

# With clang and lld (cmake/clang-mingw.cmake) the shipped programs also get a PDB.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(UVCCAM_SDK_PDB ON)
else()
    set(UVCCAM_SDK_PDB OFF)
endif()

# uvccam_sdk_program(target file bindir): the target's file without its DWARF debug information,
# and that information in <file>.debug, both made in the build tree and installed in bindir. gdb
# finds the .debug file beside the program by the name and checksum in .gnu_debuglink. With lld,
# the link also writes <file>.pdb, which the program's debug directory names by its file name
# alone (not the build tree's path), so a debugger looks for it beside the program; the PDB's
# identity (GUID and age) survives the stripping.
function(uvccam_sdk_program target file bindir)
    set(stage ${UVCCAM_SDK_DIR}/${bindir})
    set(program ${stage}/${file})
    if(UVCCAM_SDK_PDB)
        set(pdb ${CMAKE_BINARY_DIR}/bin/${file}.pdb)
        target_link_options(${target} PRIVATE -Wl,--pdb=${pdb} "-Wl,-Xlink=-pdbaltpath:%_PDB%")
        install(FILES ${pdb} DESTINATION ${bindir})
    endif()
    add_custom_command(OUTPUT ${program} ${program}.debug
        COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${program}.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${program}.debug
            $<TARGET_FILE:${target}> ${program}
        DEPENDS ${target}
        COMMENT "Stripping ${target} for the SDK"
        VERBATIM)
    add_custom_target(${target}_sdk ALL DEPENDS ${program} ${program}.debug)
    install(PROGRAMS ${program} DESTINATION ${bindir})
    install(FILES ${program}.debug DESTINATION ${bindir})
endfunction()

set(UVCCAM_SDK_BINDIR bin CACHE STRING "SDK folder of this build's DLL and tool")
set(UVCCAM_SDK_LIBDIR lib CACHE STRING "SDK folder of this build's import libraries")
uvccam_sdk_program(uvccam uvccam.dll ${UVCCAM_SDK_BINDIR})
uvccam_sdk_program(uvccam_cli uvccam.exe ${UVCCAM_SDK_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/lib/libuvccam.dll.a ${CMAKE_BINARY_DIR}/lib/uvccam.lib
    DESTINATION ${UVCCAM_SDK_LIBDIR})

install(FILES ${PROJECT_SOURCE_DIR}/Source/include/uvccam.h DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/dotnet/UvcCam.cs
    ${PROJECT_SOURCE_DIR}/bindings/dotnet/Camera.cs
    ${PROJECT_SOURCE_DIR}/bindings/dotnet/UvcCamLibrary.cs
    DESTINATION bindings/dotnet)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/samples/ DESTINATION samples)

# The SDK's README names this flavour's package, compilers and runtime DLLs.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(UVCCAM_SDK_PLATFORM_NAME win64)
    set(UVCCAM_BITS 64)
    set(UVCCAM_OTHER_BITS 32)
    set(UVCCAM_OTHER_PLATFORM_NAME win32)
    set(UVCCAM_MINGW x86_64-w64-mingw32)
    set(UVCCAM_LIBGCC libgcc_s_seh-1.dll)
    set(UVCCAM_MSVC_ARCH x64)
    set(UVCCAM_MSVC_PLATFORM x64)
    set(UVCCAM_NET_PLATFORM x64)
else()
    set(UVCCAM_SDK_PLATFORM_NAME win32)
    set(UVCCAM_BITS 32)
    set(UVCCAM_OTHER_BITS 64)
    set(UVCCAM_OTHER_PLATFORM_NAME win64)
    set(UVCCAM_MINGW i686-w64-mingw32)
    set(UVCCAM_LIBGCC libgcc_s_dw2-1.dll)
    set(UVCCAM_MSVC_ARCH x86)
    set(UVCCAM_MSVC_PLATFORM Win32)
    set(UVCCAM_NET_PLATFORM x86)
endif()
set(UVCCAM_VERSION ${PROJECT_VERSION})
set(UVCCAM_SDK_NAME uvccam-${PROJECT_VERSION}-${UVCCAM_SDK_PLATFORM_NAME})
set(UVCCAM_OTHER_ZIP uvccam-${PROJECT_VERSION}-${UVCCAM_OTHER_PLATFORM_NAME}.zip)
configure_file(${PROJECT_SOURCE_DIR}/sdk/README.md.in ${UVCCAM_SDK_DIR}/README.md @ONLY)
install(FILES ${UVCCAM_SDK_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)

set(package_dir ${UVCCAM_SDK_DIR}/cmake)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(UVCCAM_SDK_PLATFORM "64-bit, x64")
else()
    set(UVCCAM_SDK_PLATFORM "32-bit, x86")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/uvccamConfig.cmake.in
    ${package_dir}/uvccamConfig.cmake @ONLY)
# Same major version, and the same pointer size (the file checks CMAKE_SIZEOF_VOID_P): a project
# of the other size is told the package does not fit instead of failing at link time.
write_basic_package_version_file(${package_dir}/uvccamConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${package_dir}/uvccamConfig.cmake ${package_dir}/uvccamConfigVersion.cmake
    DESTINATION lib/cmake/uvccam)
