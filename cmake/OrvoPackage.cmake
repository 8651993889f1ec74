# The Debian packages: scripts/package makes them from a release build with
# Debian's hardening flags (`cpack` in that build folder). Two packages from
# the install rules' components: orvo-cli (the command line, the emulator and
# what they read, without the GUI stack) and orvo (the window and its
# plug-ins, on top of orvo-cli). Dependencies on libraries come from the
# binaries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT "Norvane customer support <support@norvane.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://norvane.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Stripped as Debian strips them, compiler notes included; no debugging
# symbols ship.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/OrvoPackageStrip.cmake)

# The package that held everything up to 0.1 gave orvo-cli's files up to it.
set(ORVO_SPLIT_VERSION 0.2)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME orvo-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "orvo (<< ${ORVO_SPLIT_VERSION})")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "orvo (<< ${ORVO_SPLIT_VERSION})")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "command line for Zentor CO2 sensor modules
orvo-cli reaches a Zentor CO2 meter through its USB link device from a
terminal or a script: it identifies the meter, reads, writes and watches its
values (text, JSON or CSV), saves, compares and uploads set files and
restores the first backup of each meter. zentor-emu serves a simulated meter
on a pseudo-terminal for tests and demonstrations. A udev rule gives the
user at the seat access to the link device. This package needs no display.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME orvo)
# Qt finds its windowing system through a plug-in that no binary links;
# the program folder's definitions and meter list are orvo-cli's.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "orvo-cli (= ${PROJECT_VERSION}), qt6-qpa-plugins")
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "workbench for Zentor CO2 sensor modules
ORVO connects to a Zentor CO2 meter through its USB link device, shows
the meter's RAM and EEPROM values on tabs of plug-ins, saves the EEPROM
to a set file, uploads set files and restores the first backup of each
meter. A simulated meter lets it be tried without hardware.")

# conffiles, and the maintainer scripts that carry a changed pontis.ini or
# update.ini from the program folder of 0.1 to /etc/orvo.
foreach(component cli gui)
    string(TOUPPER ${component} upper)
    set(control ${CMAKE_CURRENT_BINARY_DIR}/control/${component})
    if(component STREQUAL "cli")
        set(ORVO_SETTINGS_FILE pontis.ini)
    else()
        set(ORVO_SETTINGS_FILE update.ini)
    endif()
    file(WRITE ${control}/conffiles "/etc/orvo/${ORVO_SETTINGS_FILE}\n")
    foreach(script preinst postinst)
        configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/${script}.in ${control}/${script} @ONLY
                       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA
        ${control}/conffiles ${control}/preinst ${control}/postinst)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
