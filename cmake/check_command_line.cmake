cmake_policy(VERSION 3.25)
# Runs PROGRAM as a user at a terminal would, with no display: --help and --version
# answer on standard output with status 0, an unknown option gets one line on
# standard error and status 2, and so does the window it cannot open.
get_filename_component(name ${PROGRAM} NAME)
# Were a window to open, Qt would find no display and abort.
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)

foreach(option IN ITEMS --help --version --no-such-option)
    execute_process(COMMAND ${no_display} ${PROGRAM} ${option}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(option STREQUAL "--no-such-option")
        if(NOT status STREQUAL "2" OR NOT output STREQUAL "" OR NOT error MATCHES "^${name}: [^\n]*--no-such-option[^\n]*\n$")
            message(SEND_ERROR "${name} ${option}: status ${status}, stdout '${output}', stderr '${error}'; "
                "expected status 2 and one line on stderr naming the option")
        endif()
        continue()
    endif()
    if(NOT status STREQUAL "0" OR NOT error STREQUAL "")
        message(SEND_ERROR "${name} ${option}: status ${status}, stderr '${error}'")
    endif()
    if(option STREQUAL "--help" AND NOT output MATCHES "^Usage: ${name} ")
        message(SEND_ERROR "${name} --help does not begin with 'Usage: ${name} ': ${output}")
    endif()
    if(option STREQUAL "--version" AND NOT output MATCHES "^${name} [^\n]* ${VERSION}\n")
        message(SEND_ERROR "${name} --version does not begin with '${name} ... ${VERSION}': ${output}")
    endif()
endforeach()

# No display at all, as over ssh or from a service: the window cannot open, and the
# program says so rather than let Qt abort it. Any record it made would go to a
# folder of the test's own.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
        XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-no-display ${PROGRAM}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT status STREQUAL "2" OR NOT output STREQUAL "" OR NOT error MATCHES "^${name}: no display [^\n]*\n$")
    message(SEND_ERROR "${name} with no display: status ${status}, stdout '${output}', stderr '${error}'; "
        "expected status 2 and one line on stderr saying that there is no display")
endif()
