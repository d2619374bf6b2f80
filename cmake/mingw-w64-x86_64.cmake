# Cross-compiling for 64-bit Windows on Debian with MinGW-w64 (the POSIX thread model, so that
# std::thread and std::jthread work), against the libraries scripts/windows-deps builds into
# QUORVEL_WINDOWS_DEPS. The project's tests run under Wine (cmake/wine.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_TRIPLET}-windres)

if(NOT QUORVEL_WINDOWS_DEPS AND DEFINED ENV{QUORVEL_WINDOWS_DEPS})
  set(QUORVEL_WINDOWS_DEPS "$ENV{QUORVEL_WINDOWS_DEPS}")
endif()
# try_compile projects read this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_MINGW_TRIPLET})
if(QUORVEL_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUORVEL_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH ${QUORVEL_WINDOWS_DEPS})
endif()
# Programs of the build machine, libraries and headers of the target only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's tools (moc, rcc, uic) come from the build machine's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

