# The Debian package, made by `cpack -G DEB` in the build folder from the install rules:
# vorna_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps from the programs.
set(CPACK_PACKAGE_NAME vorna)
set(CPACK_PACKAGE_VENDOR "The Vorna developers")
set(CPACK_PACKAGE_CONTACT "The Vorna developers <vorna@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle game")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vorna.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description's lines; cpack indents them and puts the summary line above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Seven kinds of piece fall into a well eleven cells wide and twenty rows
deep. Move them, turn them, drop them, or swap the falling piece with the
next one. Full rows flash and vanish; every ten rows the level rises, up
to 30, the background changes and the pieces fall faster. The ten best
scores are kept with their names.

The game keeps the screens, the timing and the speaker beeps of its DOS
original, shown enlarged in a window or in full screen.")
# The programs move from bin/ to games/ in the package only; `cmake --install` keeps bin/ (and
# the LICENSE that the package's copyright file replaces).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_games_folder.cmake
  ${CMAKE_SOURCE_DIR}/cmake/debian_strip_sections.cmake
  ${CMAKE_SOURCE_DIR}/cmake/debian_documents.cmake)
set(CPACK_VORNA_STRIP ${CMAKE_STRIP})
# `cpack --config CPackSourceConfig.cmake`: the sources without the build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git" "/build/" "/build-[^/]*/")
include(CPack)
