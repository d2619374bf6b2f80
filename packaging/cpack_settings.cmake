# CPack settings: on Debian one .deb per part of the installation (cmake/packaging.cmake), on
# Windows a ZIP of the whole layout. Included from cmake/packaging.cmake after the install rules.
set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VENDOR "${QUORVEL_OWNER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUORVEL_MAKER_URL}")
# The Debian packages' synopses are the first lines of their descriptions, below.
# Stripped programs: the packages carry no debug information, whatever the build type.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Active Directory health report as a printable PDF")
else()
  set(CPACK_GENERATOR "DEB")
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QUORVEL_PACKAGE_PARTS})
# <package>_<version>-<revision>_<architecture>.deb, the Debian file names.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${QUORVEL_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_SOURCE "quorvel")
set(CPACK_DEBIAN_PACKAGE_SECTION "admin")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps reads the libraries each program links (Qt, ICU, OpenSSL, libcurl, OpenLDAP,
# giflib, libpng, libdeflate) and names their packages in its package's Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The long descriptions, wrapped by hand: a Debian description line is at most 80 columns.
file(READ ${CMAKE_SOURCE_DIR}/packaging/description.txt _quorvel_about)
string(STRIP "${_quorvel_about}" _quorvel_about)
set(_quorvel_same_version "(= ${QUORVEL_PACKAGE_VERSION})")

set(CPACK_DEBIAN_REPORT_PACKAGE_NAME "quorvel-report")
set(CPACK_DEBIAN_REPORT_DESCRIPTION
  "Active Directory health report as a printable PDF (command line)\n${_quorvel_about}\n\nThis package holds quorvel-report, the report on the command line for scripts\nand scheduled jobs, with a systemd service and timer that are not enabled on\ninstallation. It needs no display and no GUI libraries.")
set(CPACK_DEBIAN_REPORT_PACKAGE_DEPENDS "quorvel-data ${_quorvel_same_version}")
# libcurl verifies the mail server's certificate against the system's certificate store.
set(CPACK_DEBIAN_REPORT_PACKAGE_RECOMMENDS "ca-certificates")
set(CPACK_DEBIAN_REPORT_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/systemd/conffiles)

set(CPACK_DEBIAN_DATA_PACKAGE_NAME "quorvel-data")
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE "all")
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DATA_DESCRIPTION
  "Active Directory health report as a printable PDF (images and documentation)\n${_quorvel_about}\n\nThis package holds the images the report is drawn with, the README and the\nexamples, shared by quorvel-report and quorvel.")

if(TARGET quorvel)
  set(CPACK_DEBIAN_GUI_PACKAGE_NAME "quorvel")
  set(CPACK_DEBIAN_GUI_DESCRIPTION
    "Active Directory health report as a printable PDF (desktop program)\n${_quorvel_about}\n\nThis package holds quorvel, the report in a window, with its desktop entry.")
  # What no program links but the desktop program loads at run time: Qt's platform plugins
  # (the window cannot open without one).
  set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "quorvel-data ${_quorvel_same_version}, qt6-qpa-plugins")
  set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "ca-certificates")
  set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS "quorvel-report")
endif()

include(CPack)
