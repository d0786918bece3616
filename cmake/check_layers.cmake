cmake_policy(VERSION 3.25)
# Reads what the configuration found of the link graph against cmake/layers.cmake: a
# target that links a layer its own may not use, a library in no layer, Qt reached
# beyond its layer's share, or a drill's program holding another drill.
file(STRINGS ${REPORT} faults)
if(faults)
    list(JOIN faults "\n  " faults)
    message(SEND_ERROR "The link graph breaks the layers of cmake/layers.cmake:\n  ${faults}")
endif()
