# What an installation holds: the programs in bin/, the images in share/quorvel/, the desktop
# entry and the icon, the manual pages and (on Debian) the copyright file and changelog; then
# the package settings (packaging/cpack_settings.cmake).
#
# The programs find their images as ../share/quorvel beside their own folder (see
# src/job/resource_folder.cpp), so these two destinations are fixed rather than taken from
# GNUInstallDirs, which a distribution may point elsewhere.
set(QUORVEL_INSTALL_BINDIR "bin")
set(QUORVEL_INSTALL_DATADIR "share/quorvel")

if(TARGET quorvel)
  install(TARGETS quorvel RUNTIME DESTINATION ${QUORVEL_INSTALL_BINDIR})
endif()
# The desktop entry and the icon are the Linux menu's; Windows has the installer's Start menu.
if(TARGET quorvel AND NOT WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvel.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvel.svg
          DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvel.png
          DESTINATION share/icons/hicolor/256x256/apps)
endif()

# Only the images the program draws; their SVG sources stay in the source tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Covers ${CMAKE_SOURCE_DIR}/resources/Images
        DESTINATION ${QUORVEL_INSTALL_DATADIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        FILES_MATCHING PATTERN "*.png")

set(QUORVEL_PACKAGE_CONTACT "${QUORVEL_OWNER_NAME} <support@quorvel.example.com>" CACHE STRING
  "Maintainer named in the installation package")
set(QUORVEL_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the package (the part after the -)")
set(QUORVEL_PACKAGE_VERSION "${PROJECT_VERSION}-${QUORVEL_PACKAGE_RELEASE}")

# The manual pages, the copyright file and the Debian changelog, filled in with the build
# settings; pages and changelog gzip-compressed without a name or time stamp, as Debian wants.
if(NOT WIN32)
  set(_quorvel_docs ${CMAKE_BINARY_DIR}/packaging)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${_quorvel_docs}/copyright @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${_quorvel_docs}/changelog.Debian @ONLY)
  set(_quorvel_pages quorvel-report.1)
  if(TARGET quorvel)
    list(APPEND _quorvel_pages quorvel.1)
  endif()
  set(_quorvel_gzipped ${_quorvel_docs}/changelog.Debian.gz)
  foreach(page IN LISTS _quorvel_pages)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page}.in ${_quorvel_docs}/man/${page} @ONLY)
    list(APPEND _quorvel_gzipped ${_quorvel_docs}/man/${page}.gz)
  endforeach()
  foreach(gzipped IN LISTS _quorvel_gzipped)
    string(REGEX REPLACE "\\.gz$" "" plain ${gzipped})
    add_custom_command(OUTPUT ${gzipped}
      COMMAND gzip -9 -n -k -f ${plain}
      DEPENDS ${plain} VERBATIM)
  endforeach()
  add_custom_target(quorvel_docs ALL DEPENDS ${_quorvel_gzipped})

  list(TRANSFORM _quorvel_pages PREPEND ${_quorvel_docs}/man/)
  list(TRANSFORM _quorvel_pages APPEND .gz)
  install(FILES ${_quorvel_pages} DESTINATION share/man/man1)
  install(FILES ${_quorvel_docs}/copyright ${_quorvel_docs}/changelog.Debian.gz
          DESTINATION share/doc/quorvel)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION share/lintian/overrides RENAME quorvel)

  # A stripped installation (the package's) also drops the compiler's .comment section, as
  # Debian's own packaging does. The programs are installed before this rule runs.
  set(_quorvel_programs bin/quorvel-report)
  if(TARGET quorvel)
    list(APPEND _quorvel_programs bin/quorvel)
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${_quorvel_programs})
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake)
endif()
include(${CMAKE_SOURCE_DIR}/packaging/cpack_settings.cmake)
