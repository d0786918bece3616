# Makes the manual page of PROGRAM at PAGE with HELP2MAN, from its --help and
# --version, naming the other PROGRAMS under SEE ALSO. The program runs with no
# display, as in a package build.
get_filename_component(name ${PROGRAM} NAME)
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY)
execute_process(COMMAND ${no_display} ${PROGRAM} --help
    OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name} --help failed: ${result}")
endif()
# The line after "Usage: ..." is the summary, the page's NAME.
string(REGEX MATCH "^[^\n]*\n([^\n]*)" line "${help}")
string(REGEX REPLACE "\\.$" "" summary "${CMAKE_MATCH_1}")
string(SUBSTRING "${summary}" 0 1 first)
string(SUBSTRING "${summary}" 1 -1 rest)
string(TOLOWER "${first}" first)

set(see_also "")
foreach(other IN LISTS PROGRAMS)
    if(NOT other STREQUAL name)
        string(APPEND see_also ".BR ${other} (6),\n")
    endif()
endforeach()
string(REGEX REPLACE ",\n$" "\n" see_also "${see_also}")
set(include ${PAGE}.h2m)
file(WRITE ${include} "[SEE ALSO]\n${see_also}")

execute_process(COMMAND ${no_display} ${HELP2MAN} --no-info --section=6 --manual=Games "--name=${first}${rest}"
        --include=${include} --output=${PAGE} ${PROGRAM}
    RESULT_VARIABLE result)
file(REMOVE ${include})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${name}: ${result}")
endif()
