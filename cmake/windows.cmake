# The Windows program (cross-built by windows.sh with cmake/mingw-w64.cmake): one static
# executable of the window subsystem, carrying its icon, its version and its manifest.

# Nothing from a C++ or thread runtime DLL: the program runs with no file beside it.
add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
# localtime_r and the other re-entrant POSIX functions that mingw-w64 has, and M_PI.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS _USE_MATH_DEFINES)

# The resource script: the icon (a .ico made by windows.sh from the generated icons), the
# version, and the manifest.
set(VORNA_WINDOWS_ICON "" CACHE FILEPATH "The program's icon (.ico); none when empty")
set(VORNA_RC_ICON "")
if(VORNA_WINDOWS_ICON)
  set(VORNA_RC_ICON "1 ICON \"${VORNA_WINDOWS_ICON}\"")
endif()
set(VORNA_MANIFEST ${CMAKE_SOURCE_DIR}/dist/windows/vorna.manifest)
configure_file(${VORNA_MANIFEST} ${CMAKE_BINARY_DIR}/generated/vorna.manifest @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/vorna.rc.in ${CMAKE_BINARY_DIR}/generated/vorna.rc
  @ONLY)

function(vorna_windows_program target)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/vorna.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/generated/vorna.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/vorna.manifest;${VORNA_WINDOWS_ICON}")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE TRUE)
endfunction()
