# Run at install time (install(CODE) includes it): installs the settings files
# ORVO_SETTINGS_FILES into the installation's settings folder, which depends
# on the prefix the install uses, not the one the build was configured with:
# /etc/orvo for /usr (the packages), PREFIX/etc/orvo for any other prefix.
# With ORVO_SETTINGS_MARKER it also writes the program folder's installed.ini,
# which names that folder relative to the program folder, so that a tree
# installed under DESTDIR and moved as a whole still finds its settings.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(orvo_settings_folder /etc/orvo)
else()
    set(orvo_settings_folder ${CMAKE_INSTALL_PREFIX}/etc/orvo)
endif()
file(INSTALL DESTINATION ${orvo_settings_folder} TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES ${ORVO_SETTINGS_FILES})
if(ORVO_SETTINGS_MARKER)
    set(program_folder ${CMAKE_INSTALL_PREFIX}/${ORVO_INSTALL_PROGRAM_DIR})
    file(RELATIVE_PATH relative ${program_folder} ${orvo_settings_folder})
    file(WRITE ${ORVO_SETTINGS_MARKER}
         "# Written by the install step: the folder of this installation's settings\n"
         "# (pontis.ini, update.ini, the local components.reg), from this folder.\n"
         "settings = ${relative}\n")
    file(INSTALL DESTINATION ${program_folder} TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         FILES ${ORVO_SETTINGS_MARKER})
endif()
