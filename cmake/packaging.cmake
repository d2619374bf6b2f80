# What an installation holds, in three parts that are three Debian packages
# (packaging/cpack_settings.cmake):
#   report  quorvel-report, its manual page, its systemd service and timer and their defaults
#   gui     the desktop program, its desktop entry, icon and manual page
#   data    the images both draw with, the README and the examples (architecture-independent)
# Each part carries the copyright file, the changelog and the lintian overrides of its package.
#
# The programs find their images as ../share/quorvel beside their own folder (see
# src/job/resource_folder.cpp), so these two destinations are fixed rather than taken from
# GNUInstallDirs, which a distribution may point elsewhere.
set(QUORVEL_INSTALL_BINDIR "bin")
set(QUORVEL_INSTALL_DATADIR "share/quorvel")

set(QUORVEL_PACKAGE_CONTACT "${QUORVEL_OWNER_NAME} <support@quorvel.example.com>" CACHE STRING
  "Maintainer named in the installation packages")
set(QUORVEL_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the packages (the part after the -)")
set(QUORVEL_PACKAGE_VERSION "${PROJECT_VERSION}-${QUORVEL_PACKAGE_RELEASE}")

# The package of each part.
set(QUORVEL_PACKAGE_OF_report quorvel-report)
set(QUORVEL_PACKAGE_OF_gui quorvel)
set(QUORVEL_PACKAGE_OF_data quorvel-data)
set(QUORVEL_PACKAGE_PARTS report data)
if(TARGET quorvel)
  list(APPEND QUORVEL_PACKAGE_PARTS gui)
  install(TARGETS quorvel RUNTIME DESTINATION ${QUORVEL_INSTALL_BINDIR} COMPONENT gui)
endif()
# The desktop entry and the icon are the Linux menu's; Windows has the installer's Start menu.
if(TARGET quorvel AND NOT WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvel.desktop DESTINATION share/applications
          COMPONENT gui)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvel.svg
          DESTINATION share/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvel.png
          DESTINATION share/icons/hicolor/256x256/apps COMPONENT gui)
endif()

# Only the images the programs draw; their SVG sources stay in the source tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Covers ${CMAKE_SOURCE_DIR}/resources/Images
        DESTINATION ${QUORVEL_INSTALL_DATADIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        COMPONENT data
        FILES_MATCHING PATTERN "*.png")

if(NOT WIN32)
  set(_quorvel_docs ${CMAKE_BINARY_DIR}/packaging)

  # The manual pages, the copyright file and the Debian changelog, filled in with the build
  # settings; pages and changelogs gzip-compressed without a name or time stamp, as Debian wants.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${_quorvel_docs}/copyright @ONLY)
  set(_quorvel_gzipped)
  foreach(part IN LISTS QUORVEL_PACKAGE_PARTS)
    set(QUORVEL_PACKAGE_NAME ${QUORVEL_PACKAGE_OF_${part}})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in
                   ${_quorvel_docs}/${QUORVEL_PACKAGE_NAME}/changelog.Debian @ONLY)
    list(APPEND _quorvel_gzipped ${_quorvel_docs}/${QUORVEL_PACKAGE_NAME}/changelog.Debian.gz)
    # The package is not uploaded to Debian, so there is no "intent to package" bug for its
    # first changelog entry to close.
    file(WRITE ${_quorvel_docs}/${QUORVEL_PACKAGE_NAME}/lintian-overrides
         "${QUORVEL_PACKAGE_NAME}: initial-upload-closes-no-bugs "
         "[usr/share/doc/${QUORVEL_PACKAGE_NAME}/changelog.Debian.gz:1]\n")
    install(FILES ${_quorvel_docs}/copyright
                  ${_quorvel_docs}/${QUORVEL_PACKAGE_NAME}/changelog.Debian.gz
            DESTINATION share/doc/${QUORVEL_PACKAGE_NAME} COMPONENT ${part})
    install(FILES ${_quorvel_docs}/${QUORVEL_PACKAGE_NAME}/lintian-overrides
            DESTINATION share/lintian/overrides RENAME ${QUORVEL_PACKAGE_NAME} COMPONENT ${part})
  endforeach()
  set(_quorvel_pages_report quorvel-report.1)
  set(_quorvel_pages_gui quorvel.1)
  foreach(part IN ITEMS report gui)
    if(NOT part IN_LIST QUORVEL_PACKAGE_PARTS)
      continue()
    endif()
    foreach(page IN LISTS _quorvel_pages_${part})
      configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page}.in ${_quorvel_docs}/man/${page}
                     @ONLY)
      list(APPEND _quorvel_gzipped ${_quorvel_docs}/man/${page}.gz)
      install(FILES ${_quorvel_docs}/man/${page}.gz DESTINATION share/man/man1 COMPONENT ${part})
    endforeach()
  endforeach()
  foreach(gzipped IN LISTS _quorvel_gzipped)
    string(REGEX REPLACE "\\.gz$" "" plain ${gzipped})
    add_custom_command(OUTPUT ${gzipped}
      COMMAND gzip -9 -n -k -f ${plain}
      DEPENDS ${plain} VERBATIM)
  endforeach()
  add_custom_target(quorvel_docs ALL DEPENDS ${_quorvel_gzipped})

  # The scheduled report: the service and its timer (not enabled on installation), and the
  # file of its options, a configuration file the administrator edits.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/quorvel-report.service
                ${CMAKE_SOURCE_DIR}/packaging/systemd/quorvel-report.timer
          DESTINATION lib/systemd/system COMPONENT report)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/quorvel-report.default
          DESTINATION /etc/default RENAME quorvel-report COMPONENT report)

  # The README and the examples it refers to, once for both programs.
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/quorvel-data COMPONENT data)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/examples/
          DESTINATION share/doc/quorvel-data/examples COMPONENT data)

  # A stripped installation (the packages') also drops the compiler's .comment section, as
  # Debian's own packaging does. The programs are installed before this rule runs.
  set(_quorvel_program_report bin/quorvel-report)
  set(_quorvel_program_gui bin/quorvel)
  foreach(part IN ITEMS report gui)
    if(NOT part IN_LIST QUORVEL_PACKAGE_PARTS)
      continue()
    endif()
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_quorvel_program_${part}}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${part})
  endforeach()
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake)
endif()
include(${CMAKE_SOURCE_DIR}/packaging/cpack_settings.cmake)
