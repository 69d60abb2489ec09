# cmake -DPREFIX=... -DREADOBJ=llvm-readobj -DNM=llvm-nm -DPDB=ON|OFF -DPDBUTIL=llvm-pdbutil
#       -DDEF=uvccam.def -P check_layout.cmake
# The installed SDK holds exactly the files a host developer is promised, and nothing of the build
# (virtual camera, tests); its programs are stripped, each naming its DWARF file beside it, and
# keep their version resource; with PDB, each names its PDB beside it by file name alone, the PDB
# is the one the program was linked with (the same GUID and age), and it holds what a debugger
# needs of a crash dump: every export's function and the line tables of the library's sources
# (the tool's main and its sources). Both import libraries carry every export of the DLL, in the
# decoration their linkers look for (_Name and __imp__Name on 32-bit Windows, Name and
# __imp_Name on 64-bit: C_PREFIX).
set(failures "")
macro(fail text)
    string(APPEND failures "  ${text}\n")
endmacro()

set(expected
    CHANGELOG.md README.md
    bin/uvccam.dll bin/uvccam.dll.debug bin/uvccam.exe bin/uvccam.exe.debug
    bindings/dotnet/Camera.cs bindings/dotnet/UvcCam.cs bindings/dotnet/UvcCamLibrary.cs
    include/uvccam.h
    lib/cmake/uvccam/uvccamConfig.cmake lib/cmake/uvccam/uvccamConfigVersion.cmake
    lib/libuvccam.dll.a lib/uvccam.lib
    samples/c_console/CMakeLists.txt samples/c_console/c_console.c
    samples/cpp_window/CMakeLists.txt samples/cpp_window/cpp_window.cpp
    samples/dotnet/Program.cs)
if(PDB)
    list(APPEND expected bin/uvccam.dll.pdb bin/uvccam.exe.pdb)
endif()
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
    fail("files: ${found}")
    fail("expected: ${expected}")
endif()

function(readobj out)
    execute_process(COMMAND ${READOBJ} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${READOBJ} ${ARGN} failed")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(program uvccam.dll uvccam.exe)
    set(path ${PREFIX}/bin/${program})
    if(NOT EXISTS ${path})
        continue()
    endif()
    readobj(sections --sections ${path})
    if(sections MATCHES "Name: \\.debug_")
        fail("bin/${program} still has DWARF sections")
    endif()
    readobj(link --string-dump=.gnu_debuglink ${path})
    if(NOT link MATCHES "\\] ${program}\\.debug\n")
        fail("bin/${program}: no .gnu_debuglink naming ${program}.debug")
    endif()
    readobj(debug_sections --sections ${path}.debug)
    if(NOT debug_sections MATCHES "Name: \\.debug_info")
        fail("bin/${program}.debug holds no .debug_info")
    endif()
    readobj(resources --coff-resources ${path})
    if(NOT resources MATCHES "Type: VERSIONINFO")
        fail("bin/${program} lost its version resource")
    endif()
endforeach()

function(pdbutil out)
    execute_process(COMMAND ${PDBUTIL} dump ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${PDBUTIL} dump ${ARGN} failed")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "(B1 13 66 A7 23 4D 94 40 4C 4C ...)" as a debug directory shows a GUID, in the registry form
# "{A76613B1-4D23-4094-4C4C-...}" a PDB's summary shows it in.
function(registry_guid bytes out)
    string(REGEX MATCHALL "[0-9A-F][0-9A-F]" b "${bytes}")
    list(GET b 0 b0)
    list(GET b 1 b1)
    list(GET b 2 b2)
    list(GET b 3 b3)
    list(GET b 4 b4)
    list(GET b 5 b5)
    list(GET b 6 b6)
    list(GET b 7 b7)
    list(SUBLIST b 8 2 clock)
    list(SUBLIST b 10 6 node)
    list(JOIN clock "" clock)
    list(JOIN node "" node)
    set(${out} "{${b3}${b2}${b1}${b0}-${b5}${b4}-${b7}${b6}-${clock}-${node}}" PARENT_SCOPE)
endfunction()

# The names of the .def file's EXPORTS section.
file(STRINGS ${DEF} def_lines)
set(def_exports "")
set(in_exports FALSE)
foreach(line ${def_lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "EXPORTS")
        set(in_exports TRUE)
    elseif(in_exports AND line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        list(APPEND def_exports ${line})
    endif()
endforeach()

# program, the sources whose line tables its PDB must hold, and the functions it must name.
set(pdb_uvccam.dll_sources "Source/api/device_lifecycle.cpp" "Source/xu/xu_transaction.cpp"
    "Source/diagnostics/diagnostics_exports.cpp")
set(pdb_uvccam.dll_functions ${def_exports})
set(pdb_uvccam.exe_sources "tools/cli/main.cpp" "tools/cli/session.cpp")
set(pdb_uvccam.exe_functions main)
foreach(program uvccam.dll uvccam.exe)
    if(NOT PDB OR NOT EXISTS ${PREFIX}/bin/${program}.pdb)
        continue()
    endif()
    readobj(directory --coff-debug-directory ${PREFIX}/bin/${program})
    if(NOT directory MATCHES "PDBFileName: ${program}\\.pdb\n")
        fail("bin/${program} does not name its PDB as ${program}.pdb")
    endif()
    string(REGEX MATCH "PDBGUID: \\(([0-9A-F ]+)\\)" found "${directory}")
    registry_guid("${CMAKE_MATCH_1}" guid)
    string(REGEX MATCH "PDBAge: ([0-9]+)" found "${directory}")
    set(age ${CMAKE_MATCH_1})
    pdbutil(summary -summary ${PREFIX}/bin/${program}.pdb)
    if(NOT summary MATCHES "GUID: ${guid}" OR NOT summary MATCHES "Age: ${age}\n")
        fail("bin/${program}.pdb is not the PDB of bin/${program} (${guid}, age ${age})")
    endif()
    pdbutil(symbols -symbols ${PREFIX}/bin/${program}.pdb)
    foreach(function ${pdb_${program}_functions})
        if(NOT symbols MATCHES "S_GPROC32 [^\n]*`${function}`")
            fail("bin/${program}.pdb has no function ${function}")
        endif()
    endforeach()
    pdbutil(lines -l ${PREFIX}/bin/${program}.pdb)
    foreach(source ${pdb_${program}_sources})
        if(NOT lines MATCHES "${source} \\(MD5: [0-9A-F]+\\)\n  [0-9A-F]+:[0-9A-F]+-[0-9A-F]+, line/addr entries = [1-9]")
            fail("bin/${program}.pdb has no line table of ${source}")
        endif()
    endforeach()
endforeach()

readobj(exports --coff-exports ${PREFIX}/bin/uvccam.dll)
string(REGEX MATCHALL "Name: [A-Za-z0-9_]+" names "${exports}")
list(TRANSFORM names REPLACE "^Name: " "")
list(LENGTH names count)
if(count EQUAL 0)
    fail("bin/uvccam.dll exports nothing")
endif()
foreach(implib uvccam.lib libuvccam.dll.a)
    execute_process(COMMAND ${NM} ${PREFIX}/lib/${implib} OUTPUT_VARIABLE symbols
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        fail("lib/${implib}: ${NM} cannot read it")
        continue()
    endif()
    foreach(name ${names})
        foreach(symbol ${C_PREFIX}${name} __imp_${C_PREFIX}${name})
            if(NOT symbols MATCHES " ${symbol}\n")
                fail("lib/${implib} has no ${symbol}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "The installed SDK in ${PREFIX}:\n${failures}")
endif()
message(STATUS "SDK layout: ${PREFIX}: the files expected, ${count} exports in both import libraries")
