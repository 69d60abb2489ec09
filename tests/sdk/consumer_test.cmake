# cmake -DKIND=cmake|msvc -DSOURCE_DIR=... -DBIN_DIR=... -DPREFIX=... -DWORK_DIR=...
#       [-DCLANG=... -DLLD_LINK=... -DDLLTOOL=...] -P consumer_test.cmake
# Builds consumer/consumer.c against the installed SDK in PREFIX alone, then runs it under Wine
# with one virtual camera in the prefix: it must list that camera and read its firmware version.
#   cmake: a CMake project with find_package(uvccam) and the MinGW toolchain
#   msvc:  clang for the MSVC ABI and lld-link against lib/uvccam.lib, with no C runtime
set(here ${CMAKE_CURRENT_LIST_DIR})
set(wine_run ${SOURCE_DIR}/cmake/wine-run)
set(work ${WORK_DIR}/${KIND}-consumer)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${work} RESULT_VARIABLE rc
        OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\n${out}")
    endif()
endfunction()

if(KIND STREQUAL "cmake")
    run(${CMAKE_COMMAND} -S ${here}/consumer -B ${work} -G Ninja
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/${TOOLCHAIN}
        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_BUILD_TYPE=Release)
    run(${CMAKE_COMMAND} --build ${work})
    set(program ${work}/consumer.exe)
elseif(KIND STREQUAL "msvc")
    if(NOT CLANG OR NOT LLD_LINK)
        message(FATAL_ERROR "clang and lld-link not found: ./run setup installs them")
    endif()
    # The system's import libraries, as a Windows SDK's would be, for the few functions used.
    # The .def files name the x86 stdcall decoration (@ and the argument bytes); x64 has none.
    foreach(system kernel32 user32)
        set(def ${here}/msvc/${system}.def)
        if(NOT DLLTOOL_MACHINE STREQUAL "i386")
            file(READ ${def} text)
            string(REGEX REPLACE "@[0-9]+" "" text "${text}")
            set(def ${work}/${system}.def)
            file(WRITE ${def} "${text}")
        endif()
        run(${DLLTOOL} -m ${DLLTOOL_MACHINE} -k -d ${def} -l ${work}/${system}.lib)
    endforeach()
    foreach(source ${here}/consumer/consumer.c ${here}/msvc/entry.c)
        get_filename_component(name ${source} NAME_WE)
        run(${CLANG} --target=${MSVC_TARGET} -ffreestanding -fno-builtin -O1 -Wall -Wextra
            -Werror -I${here}/msvc -I${PREFIX}/include -c ${source} -o ${work}/${name}.obj)
    endforeach()
    run(${LLD_LINK} /nologo /subsystem:console /entry:mainCRTStartup /nodefaultlib
        /out:${work}/consumer.exe ${work}/consumer.obj ${work}/entry.obj
        ${PREFIX}/lib/uvccam.lib ${work}/kernel32.lib ${work}/user32.lib)
    file(COPY ${PREFIX}/bin/uvccam.dll DESTINATION ${work})
    set(program ${work}/consumer.exe)
else()
    message(FATAL_ERROR "KIND is cmake or msvc, not '${KIND}'")
endif()

# One standing virtual camera in the prefix while the host runs, none after.
execute_process(COMMAND ${wine_run} vcamctl.exe add vcam.dll "Virtual UVC Camera"
    WORKING_DIRECTORY ${BIN_DIR} RESULT_VARIABLE add_rc OUTPUT_VARIABLE add_out
    ERROR_VARIABLE add_out)
if(add_rc EQUAL 0)
    execute_process(COMMAND ${wine_run} ${program} WORKING_DIRECTORY ${work}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
execute_process(COMMAND ${wine_run} vcamctl.exe clear vcam.dll WORKING_DIRECTORY ${BIN_DIR}
    OUTPUT_QUIET ERROR_QUIET)
if(NOT add_rc EQUAL 0)
    message(FATAL_ERROR "vcamctl add failed:\n${add_out}")
endif()

# The virtual camera's firmware reports 02 05 01 03 00 17: 2.5, revision 0x0103, build 0x17.
set(expected "1 camera(s)\n[0] Virtual UVC Camera\nfirmware 2.5.259.23\n")
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} (exit ${rc}) wrote:\n${out}${err}\nexpected:\n${expected}")
endif()
message(STATUS "${KIND} consumer: ${out}")
