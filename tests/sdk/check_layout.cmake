# cmake -DPREFIX=... -DREADOBJ=llvm-readobj -DNM=llvm-nm -P check_layout.cmake
# The installed SDK holds exactly the files a host developer is promised, and nothing of the build
# (virtual camera, tests); its programs are stripped, each naming its debug file beside it, and
# keep their version resource; both import libraries carry every export of the DLL, in the
# decoration their linkers look for (_Name and __imp__Name on 32-bit Windows, Name and
# __imp_Name on 64-bit: C_PREFIX).
set(failures "")
macro(fail text)
    string(APPEND failures "  ${text}\n")
endmacro()

set(expected
    CHANGELOG.md README.md
    bin/uvccam.dll bin/uvccam.dll.debug bin/uvccam.exe bin/uvccam.exe.debug
    bindings/dotnet/UvcCam.cs
    include/uvccam.h
    lib/cmake/uvccam/uvccamConfig.cmake lib/cmake/uvccam/uvccamConfigVersion.cmake
    lib/libuvccam.dll.a lib/uvccam.lib)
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
