# `cpack -G DEB` in the build folder makes orvo_<version>_<arch>.deb from the
# install rules; dependencies come from the binaries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT "Norvane customer support <support@norvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench for Zentor CO2 sensor modules")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://norvane.example/)
# dpkg-shlibdeps names what the binaries and plug-ins link, among them
# libqcustomplot2.1-qt6 for the trend plug-in's chart.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its windowing system through a plug-in that no binary links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# The summary above is the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ORVO connects to a Zentor CO2 meter through its USB link device, shows
the meter's RAM and EEPROM values on tabs of plug-ins, saves the EEPROM
to a set file, uploads set files and restores the first backup of each
meter. A udev rule gives the user at the seat access to the link device.
A simulated meter, also served on a pseudo-terminal by zentor-emu, lets
it be tried without hardware.")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
