# Makes the manual page of PROGRAM in SECTION (6 for a game, 1 for a service) at PAGE
# with HELP2MAN, from its --help and --version and the sections of the file INCLUDE
# when one is given, naming the other PAGES (each PROGRAM:SECTION) under SEE ALSO.
# The program runs with no display, as in a package build.
get_filename_component(name ${PROGRAM} NAME)
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY)
execute_process(COMMAND ${no_display} ${PROGRAM} --help
    OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name} --help failed: ${result}")
endif()
# The line after "Usage: ..." and its "  or: ..." lines is the summary, the page's NAME.
string(REGEX MATCH "^[^\n]*\n(  or: [^\n]*\n)*([^\n]*)" line "${help}")
string(REGEX REPLACE "\\.$" "" summary "${CMAKE_MATCH_2}")
string(SUBSTRING "${summary}" 0 1 first)
string(SUBSTRING "${summary}" 1 -1 rest)
string(TOLOWER "${first}" first)

set(see_also "")
foreach(other IN LISTS PAGES)
    string(REPLACE ":" ";" other ${other})
    list(GET other 0 other_name)
    list(GET other 1 other_section)
    if(NOT other_name STREQUAL name)
        string(APPEND see_also ".BR ${other_name} (${other_section}),\n")
    endif()
endforeach()
string(REGEX REPLACE ",\n$" "\n" see_also "${see_also}")
set(include ${PAGE}.h2m)
file(WRITE ${include} "[SEE ALSO]\n${see_also}")

if(SECTION STREQUAL "6")
    set(manual Games)
else()
    set(manual "User Commands")
endif()
set(includes --include=${include})
if(INCLUDE)
    list(APPEND includes --include=${INCLUDE})
endif()
execute_process(COMMAND ${no_display} ${HELP2MAN} --no-info --section=${SECTION} "--manual=${manual}"
        "--name=${first}${rest}" ${includes} --output=${PAGE} ${PROGRAM}
    RESULT_VARIABLE result)
file(REMOVE ${include})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${name}: ${result}")
endif()
