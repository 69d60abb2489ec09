cmake_minimum_required(VERSION 3.25)
# The names a host links and loads by, as the toolchain's tools read them from the built files:
#   the DLL's machine and export table (objdump -f, -p) against this flavour and the .def file;
#   both import libraries (MinGW's libuvccam.dll.a and MSVC's uvccam.lib): their machine, and their
#   symbols against the .def names with this flavour's decoration (x86: _Name and __imp__Name;
#   x64: Name and __imp_Name); and, given the other flavour's DLL (OTHER_DLL, OTHER_OBJDUMP), its
#   export names against ours.
# cmake -DOBJDUMP=... -DNM=... -DDEF=... -DDLL=... -DLIB_DIR=... -DMACHINE=i386|x86-64
#       [-DOTHER_DLL=... -DOTHER_OBJDUMP=...] -P export_names.cmake

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

# Every object in a file (a DLL, or the members of a library) is of this flavour's machine
# (pe- or pei-, as the tool names it).
function(check_machine path)
    execute_process(COMMAND ${OBJDUMP} -f ${path} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        fail("${OBJDUMP} -f ${path} failed (${rc})")
    endif()
    string(REGEX MATCHALL "file format [^\n]+" formats "${headers}")
    list(REMOVE_DUPLICATES formats)
    foreach(format ${formats})
        if(NOT format MATCHES "^file format pei?-${MACHINE}$")
            fail("${path} holds an object of ${format}; this flavour is ${MACHINE}")
        endif()
    endforeach()
endfunction()

# The export names of a DLL, sorted.
function(dll_exports objdump dll out)
    execute_process(COMMAND ${objdump} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        fail("${objdump} -p ${dll} failed (${rc})")
    endif()
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)" table
        "${dump}")
    # One row per name, "\t[   3] Name": the brackets go before the text becomes a list.
    string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\] ([^\n]+)\n" "\\1;" names "${CMAKE_MATCH_1}")
    list(FILTER names EXCLUDE REGEX "^$")
    list(SORT names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The names of the .def file's EXPORTS section, sorted.
file(STRINGS ${DEF} lines)
set(expected "")
set(in_exports FALSE)
foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "EXPORTS")
        set(in_exports TRUE)
    elseif(in_exports AND NOT line STREQUAL "" AND NOT line MATCHES "^;")
        list(APPEND expected "${line}")
    endif()
endforeach()
list(SORT expected)
list(LENGTH expected count)
if(count EQUAL 0)
    fail("${DEF} lists no exports")
endif()

check_machine(${DLL})
dll_exports(${OBJDUMP} ${DLL} exported)
if(NOT exported STREQUAL expected)
    fail("${DLL} exports\n  ${exported}\nthe .def file lists\n  ${expected}")
endif()

if(MACHINE STREQUAL "i386")
    set(decoration "_")
else()
    set(decoration "")
endif()
set(wanted "")
foreach(name ${expected})
    list(APPEND wanted "${decoration}${name}" "__imp_${decoration}${name}")
endforeach()
list(SORT wanted)

foreach(lib libuvccam.dll.a uvccam.lib)
    set(path ${LIB_DIR}/${lib})
    check_machine(${path})
    # The code symbols: one call name and one import pointer per export, nothing else.
    execute_process(COMMAND ${NM} ${path} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        fail("${NM} ${path} failed (${rc})")
    endif()
    string(REGEX MATCHALL "[0-9a-fA-F]+ [TI] [^\n]+" rows "${symbols}")
    set(found "")
    foreach(row ${rows})
        string(REGEX REPLACE "^[0-9a-fA-F]+ [TI] " "" name "${row}")
        # The import descriptors and the library's own head and name symbols are no exports.
        if(NOT name MATCHES "^(__IMPORT_DESCRIPTOR_.*|__NULL_IMPORT_DESCRIPTOR|.*_NULL_THUNK_DATA|_+head_.*|.*_iname)$")
            list(APPEND found "${name}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES found)
    list(SORT found)
    if(NOT found STREQUAL wanted)
        fail("${path} defines\n  ${found}\nthe .def file with this flavour's decoration gives\n  ${wanted}")
    endif()
endforeach()

if(DEFINED OTHER_DLL)
    if(NOT EXISTS ${OTHER_DLL})
        message("${OTHER_DLL} is not built: the flavours' export names were not compared")
        return()
    endif()
    dll_exports(${OTHER_OBJDUMP} ${OTHER_DLL} other)
    if(NOT other STREQUAL exported)
        fail("${OTHER_DLL} exports\n  ${other}\n${DLL} exports\n  ${exported}")
    endif()
endif()
message("${count} exports: the DLL and both import libraries agree with the .def file")
if(DEFINED OTHER_DLL)
    message("${OTHER_DLL} exports the same names")
endif()
