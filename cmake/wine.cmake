# The Windows build's programs run under Wine on the build machine: ctest starts every test
# executable through cmake/wine-run, in a Wine prefix of this build folder, with the folders of
# the DLLs the programs need on Wine's search path.

# Qt's DLLs, ICU's, the MinGW runtime (libstdc++, libgcc, winpthread) and zlib. The winpthread
# DLL of runtime/ comes first: scripts/windows-deps rebuilds it with its thread-exit fix.
get_target_property(_quorvel_qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT _quorvel_qt_core)
  get_target_property(_quorvel_qt_core Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(_quorvel_qt_bin ${_quorvel_qt_core} DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _quorvel_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_quorvel_gcc_dlls ${_quorvel_libstdcxx} DIRECTORY)
set(_quorvel_runtime ${QUORVEL_WINDOWS_DEPS}/runtime/bin)
if(NOT EXISTS ${_quorvel_runtime}/libwinpthread-1.dll)
  message(FATAL_ERROR "${_quorvel_runtime}/libwinpthread-1.dll is missing: run scripts/windows-deps")
endif()
set(QUORVEL_WINDOWS_DLL_FOLDERS
  ${_quorvel_runtime} ${_quorvel_qt_bin} ${QUORVEL_WINDOWS_DEPS}/bin ${QUORVEL_WINDOWS_DEPS}/lib
  ${_quorvel_gcc_dlls} /usr/${QUORVEL_MINGW_TRIPLET}/lib)
list(REMOVE_DUPLICATES QUORVEL_WINDOWS_DLL_FOLDERS)
string(JOIN ":" _quorvel_dll_path ${QUORVEL_WINDOWS_DLL_FOLDERS})

# Where make windows-package writes the installer (cmake/windows_installer.cmake), which the
# installer's test takes.
set(QUORVEL_INSTALLER ${CMAKE_BINARY_DIR}/Quorvel-${PROJECT_VERSION}-setup.exe)

set(QUORVEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH
    "The Wine prefix the tests run in (made on first use)")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run ${QUORVEL_WINE_PREFIX} ${_quorvel_dll_path})
