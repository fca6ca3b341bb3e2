# Run by cpack before it makes the .deb: a Debian package keeps its licence in its copyright
# file, which holds the whole licence text, so the plain LICENSE that `cmake --install` puts
# beside it for other systems stays out of the package.
file(REMOVE ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/vorna/LICENSE)
