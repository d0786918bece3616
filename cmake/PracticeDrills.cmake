# drills/list.txt, read: every drill's folder under drills/ and its program, in the list's
# order. A line is "FOLDER PROGRAM"; empty lines and those starting with # say nothing.
# The folder's drill library is FOLDER_drill, its namespace FOLDERdrill, and its
# description FOLDERdrill::description() in FOLDER_description.h.
function(practice_read_drill_list folders_out programs_out)
    set(list_file ${PROJECT_SOURCE_DIR}/drills/list.txt)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    file(STRINGS ${list_file} lines)
    set(folders "")
    set(programs "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        if(NOT line MATCHES "^([a-z][a-z0-9_]*)[ \t]+([a-z][a-z0-9_-]*)$")
            message(FATAL_ERROR "drills/list.txt: '${line}' is not a drill's folder and its program")
        endif()
        list(APPEND folders ${CMAKE_MATCH_1})
        list(APPEND programs ${CMAKE_MATCH_2})
    endforeach()
    set(${folders_out} ${folders} PARENT_SCOPE)
    set(${programs_out} ${programs} PARENT_SCOPE)
endfunction()
