# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DCC=... -DWORK_DIR=... -P testkit_test.cmake
# The test kit as a host developer gets it: installed alone (the testkit component), zipped and
# unpacked, then a small host built against the unpacked kit and run under Wine with the kit's
# vcam.dll and vcamctl.exe.
set(wine_run ${SOURCE_DIR}/cmake/wine-run)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc
        OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component testkit --prefix ${WORK_DIR}/testkit)
run(${CMAKE_COMMAND} -E tar cf testkit.zip --format=zip testkit)
file(REMOVE_RECURSE ${WORK_DIR}/testkit)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ../testkit.zip
    WORKING_DIRECTORY ${WORK_DIR}/unpacked RESULT_VARIABLE rc)
set(kit ${WORK_DIR}/unpacked/testkit)
foreach(file bin/vcam.dll bin/vcamctl.exe include/vcam_control.h lib/libvcam.dll.a lib/vcam.lib
        README.md)
    if(NOT EXISTS ${kit}/${file})
        message(FATAL_ERROR "the kit lacks ${file}")
    endif()
endforeach()

run(${CC} -Wall -Wextra -Werror -I${kit}/include ${SOURCE_DIR}/tests/vcam/testkit_host.c
    -L${kit}/lib -lvcam -lole32 -loleaut32 -luuid -lstrmiids -o ${kit}/bin/host.exe)
run(${wine_run} ${kit}/bin/vcamctl.exe register vcam.dll)
run(${wine_run} ${kit}/bin/host.exe)
if(NOT output MATCHES "testkit host: ok")
    message(FATAL_ERROR "the host's test failed:\n${output}")
endif()
# The tool: a standing camera with a serial, listed, then cleared.
run(${wine_run} ${kit}/bin/vcamctl.exe add vcam.dll "Kit Camera" --serial KIT0002 --quiet)
run(${wine_run} ${kit}/bin/vcamctl.exe list vcam.dll)
if(NOT output MATCHES "serial KIT0002\tKit Camera")
    message(FATAL_ERROR "vcamctl list does not show the camera:\n${output}")
endif()
run(${wine_run} ${kit}/bin/vcamctl.exe clear vcam.dll)
# The tree's own vcam.dll is the tests' COM server again.
run(${wine_run} ${BUILD_DIR}/bin/vcamctl.exe register ${BUILD_DIR}/bin/vcam.dll)
message(STATUS "the test kit works for a host")
