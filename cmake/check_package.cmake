cmake_policy(VERSION 3.25)
# Checks the Debian package DEB by its file list (dpkg-deb -c): every file that the
# install test expects of PROGRAMS, under /usr, programs in /usr/games and manual
# pages compressed; the
# copyright file and the README; nothing outside /usr. And one version for the
# package, the project and the latest release of every metainfo file in DATA_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)
execute_process(COMMAND dpkg-deb -c ${DEB} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c ${DEB} failed")
endif()
string(REGEX MATCHALL " \\./[^ \n]*" entries "${listing}")
set(paths "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^ \\./|/$" "" path "${entry}")
    if(NOT path STREQUAL "" AND NOT path MATCHES "^usr(/|$)")
        message(SEND_ERROR "the package holds ${path}, outside /usr")
    endif()
    list(APPEND paths ${path})
endforeach()

# As Debian keeps its games.
practice_installed_files(files "${PROGRAMS}" games ${MANPAGES})
list(TRANSFORM files PREPEND usr/)
list(TRANSFORM files REPLACE "^(usr/share/man/.*)$" "\\1.gz")
list(APPEND files usr/share/doc/practice-suite/copyright)
foreach(file IN LISTS files)
    if(NOT file IN_LIST paths)
        message(SEND_ERROR "the package lacks /${file}")
    endif()
endforeach()
if(NOT "usr/share/doc/practice-suite/README.md" IN_LIST paths
        AND NOT "usr/share/doc/practice-suite/README.md.gz" IN_LIST paths)
    message(SEND_ERROR "the package lacks the README")
endif()

execute_process(COMMAND dpkg-deb -f ${DEB} Version OUTPUT_VARIABLE package_version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT package_version STREQUAL VERSION)
    message(SEND_ERROR "the package is version ${package_version}, the project ${VERSION}")
endif()
foreach(program IN LISTS PROGRAMS)
    file(READ ${DATA_DIR}/org.practicesuite.${program}.metainfo.xml metainfo)
    string(REGEX MATCH "<release version=\"[^\"]*\"" release "${metainfo}")
    if(NOT release STREQUAL "<release version=\"${VERSION}\"")
        message(SEND_ERROR "${program}'s metainfo file names ${release} first, not version ${VERSION}")
    endif()
endforeach()
