# The layers of the suite, each a target that links only the layers below it. The
# toolkit-free layers reach no Qt at all; what a program without a display uses of
# Qt reaches Qt Core and Qt Network only. practice_check_layers() adds a test that
# fails when a target's link closure breaks its layer's rule, and one that fails when
# a Qt header appears in a toolkit-free folder.

set(practice_toolkit_free_layers practice_core practice_channel_seam practice_shell practice_irc practice_channel
    practice_record practice_record_postgres practice_drill_list practice_host
    scorebook_wording practice_page practice_web)
set(practice_headless_layers practice_net_driver practice_net_irc)

# Every library that `target` links, directly or through others, into `out`.
function(practice_link_closure target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(type ${current} TYPE)
        set(links "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link IN LISTS links)
            # $<LINK_ONLY:x> names x; other generator expressions name no target.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "^\\$<")
                list(APPEND queue ${link})
            endif()
        endforeach()
    endwhile()
    list(REMOVE_ITEM seen ${target})
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(practice_check_layers)
    set(report "")
    foreach(target IN LISTS practice_toolkit_free_layers practice_drill_targets)
        if(TARGET ${target})
            practice_link_closure(${target} closure)
            list(JOIN closure "," closure)
            string(APPEND report "none ${target} ${closure}\n")
        endif()
    endforeach()
    foreach(target IN LISTS practice_headless_layers)
        practice_link_closure(${target} closure)
        list(JOIN closure "," closure)
        string(APPEND report "headless ${target} ${closure}\n")
    endforeach()
    # A drill writes only the file of one player's record: it never links libpq.
    foreach(target IN LISTS practice_drill_programs)
        if(TARGET ${target})
            practice_link_closure(${target} closure)
            list(JOIN closure "," closure)
            string(APPEND report "file ${target} ${closure}\n")
        endif()
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${report}")
    add_test(NAME layers_link_closure
        COMMAND ${CMAKE_COMMAND} -DREPORT=${PROJECT_BINARY_DIR}/layers.txt -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
    add_test(NAME layers_headers
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_layer_headers.cmake)
    set_tests_properties(layers_link_closure layers_headers PROPERTIES LABELS toolkit-free)
endfunction()
