# The Windows installation: the programs in bin\ with the DLLs they load beside them (Qt's
# platform and style plugins in their folders), the images in share\quorvel\ as on Linux, and
# the NSIS installer of it (`make windows-package`).

# Qt loads these at run time, so no import table names them.
set(_quorvel_plugins)
foreach(plugin IN ITEMS QWindowsIntegrationPlugin:platforms QWindowsVistaStylePlugin:styles)
  string(REPLACE ":" ";" plugin ${plugin})
  list(GET plugin 0 target)
  list(GET plugin 1 folder)
  if(TARGET Qt6::${target})
    install(FILES $<TARGET_FILE:Qt6::${target}> DESTINATION ${QUORVEL_INSTALL_BINDIR}/${folder})
    list(APPEND _quorvel_plugins $<TARGET_FILE:Qt6::${target}>)
  endif()
endforeach()

# The DLLs the programs and plugins import, found in the folders Wine runs the tests with;
# Windows' own DLLs are not among them and are left to Windows.
set(_quorvel_programs $<TARGET_FILE:quorvel-report>)
if(TARGET quorvel)
  list(APPEND _quorvel_programs $<TARGET_FILE:quorvel>)
endif()
install(CODE "
  set(QUORVEL_OBJDUMP \"${CMAKE_OBJDUMP}\")
  set(QUORVEL_DLL_FOLDERS \"${QUORVEL_WINDOWS_DLL_FOLDERS}\")
  set(QUORVEL_DLL_USERS \"${_quorvel_programs};${_quorvel_plugins}\")
  set(QUORVEL_DLL_DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QUORVEL_INSTALL_BINDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/packaging/windows/runtime_dlls.cmake\")")

find_program(QUORVEL_MAKENSIS makensis)
add_custom_target(windows-installer
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/installer
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${CMAKE_BINARY_DIR}/installer/stage --strip
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${CMAKE_BINARY_DIR}/installer/stage
          -DWORK=${CMAKE_BINARY_DIR}/installer -DMAKENSIS=${QUORVEL_MAKENSIS}
          -DSCRIPT=${CMAKE_SOURCE_DIR}/packaging/windows/quorvel.nsi
          -DVERSION=${PROJECT_VERSION} "-DOWNER=${QUORVEL_OWNER_NAME}" -DOUTFILE=${QUORVEL_INSTALLER}
          -P ${CMAKE_SOURCE_DIR}/packaging/windows/make_installer.cmake
  COMMENT "Making ${QUORVEL_INSTALLER}"
  VERBATIM)
add_dependencies(windows-installer quorvel-report)
if(TARGET quorvel)
  add_dependencies(windows-installer quorvel)
endif()
