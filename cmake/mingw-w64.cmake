# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, for
# std::thread). windows.sh passes VORNA_WINDOWS_DEPS, the prefix holding SDL2 and libpng built
# for Windows; zlib comes from the cross compiler's own tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORNA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VORNA_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VORNA_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compiles and the projects built with this file see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORNA_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${VORNA_MINGW_TRIPLET})
if(VORNA_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VORNA_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the program must run with no DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# zlib's import library (libz.dll.a) would be found before the static one.
set(ZLIB_LIBRARY /usr/${VORNA_MINGW_TRIPLET}/lib/libz.a CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR /usr/${VORNA_MINGW_TRIPLET}/include CACHE PATH "")
