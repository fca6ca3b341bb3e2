# The Windows program (cross-built by windows.sh with cmake/mingw-w64.cmake): one static
# executable of the window subsystem, carrying its icon, its version and its manifest.

# Nothing from a C++ or thread runtime DLL: the program runs with no file beside it.
add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
# localtime_r and the other re-entrant POSIX functions that mingw-w64 has, and M_PI.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS _USE_MATH_DEFINES)

# Each program's resource script: the icon (a .ico made by windows.sh from the generated icons),
# the version with the program's own name and description, and the manifest.
set(VORNA_WINDOWS_ICON "" CACHE FILEPATH "The program's icon (.ico); none when empty")
set(VORNA_RC_ICON "")
if(VORNA_WINDOWS_ICON)
  set(VORNA_RC_ICON "1 ICON \"${VORNA_WINDOWS_ICON}\"")
endif()
set(VORNA_MANIFEST ${CMAKE_SOURCE_DIR}/dist/windows/vorna.manifest)
configure_file(${VORNA_MANIFEST} ${CMAKE_BINARY_DIR}/generated/vorna.manifest @ONLY)

# vorna_windows_program(TARGET DESCRIPTION [CONSOLE]): the game is a program of the window
# subsystem; a tool run from a command prompt (CONSOLE) keeps its console.
function(vorna_windows_program target description)
  set(VORNA_RC_NAME ${target})
  set(VORNA_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/vorna.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/vorna.manifest;${VORNA_WINDOWS_ICON}")
  if(NOT "CONSOLE" IN_LIST ARGN)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE TRUE)
  endif()
endfunction()
