# The files that installing PROGRAMS lays under a prefix, relative to it, the
# executables in BINDIR, with a manual page each when MANPAGES is on. The install test and the package test check
# the same list.
function(practice_installed_files out programs bindir manpages)
    set(files "")
    foreach(program IN LISTS programs)
        set(id org.practicesuite.${program})
        list(APPEND files ${bindir}/${program} share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
            share/icons/hicolor/scalable/apps/${id}.svg)
        if(manpages)
            list(APPEND files share/man/man6/${program}.6)
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# The same of the SERVICES, which have no desktop entry and a page in section 1.
function(practice_installed_service_files out services bindir manpages)
    set(files "")
    foreach(service IN LISTS services)
        list(APPEND files ${bindir}/${service})
        if(manpages)
            list(APPEND files share/man/man1/${service}.1)
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()
