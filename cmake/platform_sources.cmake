# quorvel_platform_sources(target name...) adds name_win.cpp on Windows and name_posix.cpp
# elsewhere: the two halves of code that differs between the platforms, behind one header.
function(quorvel_platform_sources target)
  if(WIN32)
    set(suffix _win.cpp)
  else()
    set(suffix _posix.cpp)
  endif()
  foreach(name IN LISTS ARGN)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${name}${suffix})
  endforeach()
endfunction()
