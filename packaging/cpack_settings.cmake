# CPack settings of the installation package: a .deb on Debian, a ZIP of the same layout on
# Windows. Included from cmake/packaging.cmake after the install rules.
set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VENDOR "${QUORVEL_OWNER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Active Directory health report as a printable PDF")
# The long description, wrapped by hand: a Debian description line is at most 80 columns.
file(READ ${CMAKE_SOURCE_DIR}/packaging/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUORVEL_MAKER_URL}")
# Stripped programs: the package carries no debug information, whatever the build type.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
else()
  set(CPACK_GENERATOR "DEB")
endif()

# quorvel_<version>-<revision>_<architecture>.deb, the Debian file name.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${QUORVEL_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_SECTION "admin")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps reads the libraries the programs link (Qt, ICU, OpenSSL, libcurl, OpenLDAP,
# giflib, libpng, libdeflate) and names their packages in Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no program links but the desktop program loads at run time: Qt's platform plugins
# (the window cannot open without one).
if(TARGET quorvel)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# libcurl verifies the mail server's certificate against the system's certificate store.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")

include(CPack)
