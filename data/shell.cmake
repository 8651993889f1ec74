# Pictures, help, the link's configuration and the installed-release record
# for the program folder. configure_file copies again whenever a source changes.
set(ORVO_RELEASE 100 CACHE STRING "Installed release number recorded in registry.ini")

file(GLOB ORVO_SHIPPED_FILES RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/Graphic/*
     ${CMAKE_CURRENT_SOURCE_DIR}/help/*)
foreach(f ${ORVO_SHIPPED_FILES})
    configure_file(${f} ${ORVO_PROGRAM_DIR}/${f} COPYONLY)
endforeach()

# The window's icon: the desktop's own when installed, else this one.
configure_file(${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/64x64/orvo.png
               ${ORVO_PROGRAM_DIR}/Graphic/orvo.png COPYONLY)
configure_file(pontis/pontis.ini ${ORVO_PROGRAM_DIR}/pontis.ini COPYONLY)
configure_file(pontis/zentor-demo.profile ${ORVO_PROGRAM_DIR}/zentor-demo.profile COPYONLY)
configure_file(update.ini ${ORVO_PROGRAM_DIR}/update.ini COPYONLY)
file(WRITE ${ORVO_PROGRAM_DIR}/registry.ini
     "HKLM\\Software\\Norvane Development Kit\\version=${ORVO_RELEASE}\n")
