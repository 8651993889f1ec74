# Installation: the program folder goes to <prefix>/lib/orvo as the build
# assembles it, and <prefix>/bin holds relative links to its programs, through
# which each program finds its folder. Every rule names its component, which
# is its Debian package: "cli" (orvo-cli: the command line, the emulator and
# what they read) or "gui" (orvo: the window and its plug-ins).
include(GNUInstallDirs)

set(ORVO_INSTALL_PROGRAM_DIR lib/orvo)
set(ORVO_INSTALL_LINKS_DIR ${CMAKE_BINARY_DIR}/install-links)

# orvo_install_program(TARGET COMPONENT c [NO_LINK])
# Installs a program into the program folder and, unless NO_LINK, links it
# from <prefix>/bin under its own name. One line per shipped program.
function(orvo_install_program target)
    cmake_parse_arguments(P "NO_LINK" "COMPONENT" "" ${ARGN})
    install(TARGETS ${target} RUNTIME DESTINATION ${ORVO_INSTALL_PROGRAM_DIR}
            COMPONENT ${P_COMPONENT})
    if(P_NO_LINK)
        return()
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    file(RELATIVE_PATH target_path ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
         ${CMAKE_INSTALL_PREFIX}/${ORVO_INSTALL_PROGRAM_DIR}/${name})
    file(MAKE_DIRECTORY ${ORVO_INSTALL_LINKS_DIR})
    file(CREATE_LINK ${target_path} ${ORVO_INSTALL_LINKS_DIR}/${name} SYMBOLIC)
    install(FILES ${ORVO_INSTALL_LINKS_DIR}/${name} DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT ${P_COMPONENT})
endfunction()

# orvo_install_settings(COMPONENT c FILES f... [MARKER])
# Installs settings a user or administrator may change into the settings
# folder (/etc/orvo for the packages, where dpkg keeps them as conffiles);
# MARKER also writes the program folder's installed.ini that points there.
function(orvo_install_settings)
    cmake_parse_arguments(S "MARKER" "COMPONENT" "FILES" ${ARGN})
    set(marker "")
    if(S_MARKER)
        set(marker ${CMAKE_BINARY_DIR}/install-marker/installed.ini)
    endif()
    install(CODE "set(ORVO_SETTINGS_FILES \"${S_FILES}\")
set(ORVO_SETTINGS_MARKER \"${marker}\")
set(ORVO_INSTALL_PROGRAM_DIR \"${ORVO_INSTALL_PROGRAM_DIR}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/OrvoInstallSettings.cmake\")"
            COMPONENT ${S_COMPONENT})
endfunction()

# Every target below dir (recursively).
function(orvo_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        orvo_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# orvo_install_plugins(COMPONENT c)
# Installs every plug-in library that the build places in the program
# folder's plugins/, so that a new plug-in needs no rule of its own. Called
# once, after all plug-ins are defined.
function(orvo_install_plugins)
    cmake_parse_arguments(P "" "COMPONENT" "" ${ARGN})
    orvo_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
            get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
            if(dir STREQUAL "${ORVO_PROGRAM_DIR}/plugins")
                install(TARGETS ${target} LIBRARY DESTINATION ${ORVO_INSTALL_PROGRAM_DIR}/plugins
                        COMPONENT ${P_COMPONENT})
            endif()
        endif()
    endforeach()
endfunction()
