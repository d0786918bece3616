# Installs the build into a fresh temporary prefix and checks that every program
# brings its executable, desktop entry, icon and metainfo file.
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install into ${prefix} failed")
endif()
foreach(program IN LISTS PROGRAMS)
    set(id org.practicesuite.${program})
    foreach(file IN ITEMS bin/${program} share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
            share/icons/hicolor/scalable/apps/${id}.svg)
        if(NOT EXISTS ${prefix}/${file})
            message(FATAL_ERROR "the install lacks ${file}")
        endif()
    endforeach()
endforeach()
file(REMOVE_RECURSE ${prefix})
