# What an installation holds: the programs in bin/, the images in share/quorvel/, the desktop
# entry and the icon; then the package settings (packaging/cpack_settings.cmake).
#
# The programs find their images as ../share/quorvel beside their own folder (see
# src/job/resource_folder.cpp), so these two destinations are fixed rather than taken from
# GNUInstallDirs, which a distribution may point elsewhere.
set(QUORVEL_INSTALL_BINDIR "bin")
set(QUORVEL_INSTALL_DATADIR "share/quorvel")

if(TARGET quorvel)
  install(TARGETS quorvel RUNTIME DESTINATION ${QUORVEL_INSTALL_BINDIR})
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

include(${CMAKE_SOURCE_DIR}/packaging/cpack_settings.cmake)
