# Run by cpack between installing into its staging folder and making the .deb: a Debian game's
# programs live in /usr/games. The game finds its data as ../share/vorna from either folder.
set(VORNA_STAGED ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(IS_DIRECTORY ${VORNA_STAGED}/bin)
  file(RENAME ${VORNA_STAGED}/bin ${VORNA_STAGED}/games)
endif()
