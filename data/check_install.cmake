# Installs the build into a fresh temporary prefix and checks that every program
# brings its executable, desktop entry, icon, metainfo file and manual page, and
# every one of SERVICES its executable and manual page.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/installed_files.cmake)
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install into ${prefix} failed")
endif()
practice_installed_files(files "${PROGRAMS}" bin ${MANPAGES})
practice_installed_service_files(service_files "${SERVICES}" bin ${MANPAGES})
list(APPEND files ${service_files})
foreach(file IN LISTS files)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "the install lacks ${file}")
    endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
