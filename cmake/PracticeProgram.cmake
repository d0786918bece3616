# What every program of the suite installs: the executable, its desktop entry, icon
# and metainfo file from data/, and a manual page in section 6 (games) that help2man
# makes of its --help and --version. A service installs its executable and a manual
# page in section 1.
#
# practice_add_program(NAME SOURCES ... LIBRARIES ...) adds the executable NAME and
# installs it so; the top level calls practice_add_manpages() last, once every program
# is known, so that each page can name the others. A program's --help must answer
# without a display: "Usage: NAME ..." first, its one-line summary second.
include(GNUInstallDirs)

option(PRACTICE_MANPAGES "Make and install a manual page of each program with help2man" ON)
# A system keeps its games apart (Debian in /usr/games), but not its services.
set(PRACTICE_SERVICE_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where a service such as drillhost is installed")

function(practice_add_program program)
    cmake_parse_arguments(PROGRAM "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${program} ${PROGRAM_SOURCES})
    target_link_libraries(${program} PRIVATE ${PROGRAM_LIBRARIES} practice_options)
    # The window icon, built into the program under one name for all of them.
    set(icon ${PROJECT_SOURCE_DIR}/data/icons/64/org.practicesuite.${program}.png)
    set_source_files_properties(${icon} PROPERTIES QT_RESOURCE_ALIAS window-icon.png)
    qt_add_resources(${program} window_icon PREFIX "/" FILES ${icon})
    # A drill asked for a channel loads the module.
    add_dependencies(${program} practice_channel_module)
    practice_install_program(${program})
endfunction()

function(practice_install_program program)
    set(id org.practicesuite.${program})
    install(TARGETS ${program})
    install(FILES ${PROJECT_SOURCE_DIR}/data/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${id}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    set_property(GLOBAL APPEND PROPERTY practice_programs ${program})
    set_property(GLOBAL APPEND PROPERTY practice_manpages ${program}:6)
endfunction()

# practice_install_service(NAME [INCLUDE FILE]) installs the program NAME, which has no
# window, and its manual page in section 1; FILE adds sections to the page, in
# help2man's include format.
function(practice_install_service program)
    cmake_parse_arguments(SERVICE "" "INCLUDE" "" ${ARGN})
    install(TARGETS ${program} RUNTIME DESTINATION ${PRACTICE_SERVICE_BINDIR})
    set_property(GLOBAL APPEND PROPERTY practice_services ${program})
    set_property(GLOBAL APPEND PROPERTY practice_manpages ${program}:1)
    set_property(GLOBAL PROPERTY practice_manpage_include_${program} ${SERVICE_INCLUDE})
endfunction()

# The programs that practice_install_program has seen, in the order they came.
function(practice_programs out)
    get_property(programs GLOBAL PROPERTY practice_programs)
    set(${out} ${programs} PARENT_SCOPE)
endfunction()

# The same of practice_install_service.
function(practice_services out)
    get_property(services GLOBAL PROPERTY practice_services)
    set(${out} ${services} PARENT_SCOPE)
endfunction()

function(practice_add_manpages)
    if(NOT PRACTICE_MANPAGES)
        return()
    endif()
    find_program(HELP2MAN help2man REQUIRED)
    # Each as PROGRAM:SECTION.
    get_property(pages GLOBAL PROPERTY practice_manpages)
    foreach(entry IN LISTS pages)
        string(REPLACE ":" ";" entry ${entry})
        list(GET entry 0 program)
        list(GET entry 1 section)
        get_property(include GLOBAL PROPERTY practice_manpage_include_${program})
        set(page ${PROJECT_BINARY_DIR}/man/${program}.${section})
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}> "-DPAGES=${pages}"
                -DSECTION=${section} -DINCLUDE=${include} -DPAGE=${page}
                -P ${PROJECT_SOURCE_DIR}/cmake/make_manpage.cmake
            DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/make_manpage.cmake ${include}
            COMMENT "Writing the manual page of ${program}"
            VERBATIM)
        add_custom_target(${program}_manpage ALL DEPENDS ${page})
        install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()
endfunction()
