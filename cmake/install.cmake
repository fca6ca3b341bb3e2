# What `cmake --install` puts where: the game, the picture tool and the replay player in bin/,
# the generated data in share/vorna/ (found from the programs as ../share/vorna, so the tree can
# move), and what a desktop and a distribution expect beside them.
include(GNUInstallDirs)

set(VORNA_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)

if(TARGET vorna)
  install(TARGETS vorna RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET vorna-pic)
  install(TARGETS vorna-pic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# It finds the installed data as the game does, from its own folder.
install(TARGETS vorna-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The generated data only: the player's vorna.ini and vorna.scr in the game folder are the
# build's portable copies; an installed game writes them fresh into the player's own folder.
install(DIRECTORY ${VORNA_GAME_DIR}/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vorna
  FILES_MATCHING PATTERN "*.vrn" PATTERN "*.pal" PATTERN "vorna.pce" PATTERN "icon.png")

# Both named after the game's AppStream id, so that software centres pair them.
set(VORNA_APP_ID org.example.vorna)
install(FILES ${VORNA_DIST_DIR}/${VORNA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORNA_DIST_DIR}/${VORNA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${VORNA_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The manual pages and the change log, compressed as distributions keep them (no name or date
# in the gzip header, so every build gives the same bytes).
set(VORNA_COMPRESSED)
foreach(document vorna.6 vorna-pic.6 vorna-replay.6 changelog)
  set(compressed ${CMAKE_BINARY_DIR}/dist/${document}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${VORNA_DIST_DIR}/${document} ${compressed}
    DEPENDS ${VORNA_DIST_DIR}/${document} VERBATIM)
  list(APPEND VORNA_COMPRESSED ${compressed})
endforeach()
set(VORNA_CHANGELOG ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_target(install_documents ALL DEPENDS ${VORNA_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/dist/vorna.6.gz ${CMAKE_BINARY_DIR}/dist/vorna-pic.6.gz
  ${CMAKE_BINARY_DIR}/dist/vorna-replay.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${VORNA_DIST_DIR}/copyright
  ${VORNA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorna)
