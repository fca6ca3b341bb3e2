# The browser's machine: this folder holds its C++ backend and this build; what runs in the
# page itself (the page, its scripts, the worker, the manifest, the local server) is in web/.
# The game with the browser machine, as vorna.js and vorna.wasm, the page's scripts (web/*.js)
# put in front of the program, and its data packed into vorna-data.tar.gz. The page
# (web/index.html), its manifest and icons, and the worker that keeps it all for visits without
# the network go beside them, each with a compressed copy for servers that send one.
#
#   VORNA_WEB_DATA   the folder with the game's data files (written by the native data tool)
#   VORNA_WEB_ICONS  the icon folder the data tool writes (hicolor/SIZExSIZE/apps/vorna.png)
#   VORNA_WEB_PHONE_ICONS  the folder of its icons for phones (maskable-512.png, touch-180.png)
#   VORNA_WEB_PAGE   the folder the page is built into
set(VORNA_WEB_DATA "" CACHE PATH "The game's data files for the page")
set(VORNA_WEB_ICONS "" CACHE PATH "The game's icons for the page")
set(VORNA_WEB_PHONE_ICONS "" CACHE PATH "The game's icons for a phone's home screen")
set(VORNA_WEB_PAGE "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page is built")
if(NOT VORNA_WEB_DATA OR NOT VORNA_WEB_ICONS OR NOT VORNA_WEB_PHONE_ICONS)
  message(FATAL_ERROR
    "VORNA_WEB_DATA, VORNA_WEB_ICONS and VORNA_WEB_PHONE_ICONS must name the data tool's folders")
endif()

# The game throws its one error type through waits that hand the browser its turn.
target_compile_options(vorna_core PRIVATE -fexceptions)
target_compile_options(platform_pc PRIVATE -fexceptions)
target_compile_options(platform_headless PRIVATE -fexceptions)

file(GLOB VORNA_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
add_library(platform_web OBJECT ${VORNA_WEB_SOURCES})
target_include_directories(platform_web PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(platform_web PRIVATE -fexceptions)
target_link_libraries(platform_web PUBLIC platform_pc)

add_executable(vorna ${CMAKE_SOURCE_DIR}/src/shell/page_entry.cpp)
target_compile_options(vorna PRIVATE -fexceptions)
target_link_libraries(vorna PRIVATE platform_web platform_pc vorna_core)

# Only the functions on the way to a wait need to stop and start again: the program is linked
# once more without that, with its names, and the functions that never wait are read from it
# (web_waits.py) and left as they are in the page's program, which is a third smaller for it.
find_program(VORNA_WASM_DIS wasm-dis REQUIRED)
find_program(VORNA_PYTHON python3 REQUIRED)
add_executable(vorna_wait_graph ${CMAKE_SOURCE_DIR}/src/shell/page_entry.cpp)
target_compile_options(vorna_wait_graph PRIVATE -fexceptions)
target_link_libraries(vorna_wait_graph PRIVATE platform_web platform_pc vorna_core)
set(VORNA_WAIT_GRAPH ${CMAKE_BINARY_DIR}/wait_graph)
set(VORNA_NEVER_WAITS ${VORNA_WAIT_GRAPH}/never_waits.txt)
set_target_properties(vorna_wait_graph PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${VORNA_WAIT_GRAPH})
add_custom_command(OUTPUT ${VORNA_NEVER_WAITS}
  COMMAND ${VORNA_WASM_DIS} ${VORNA_WAIT_GRAPH}/vorna_wait_graph.wasm -o ${VORNA_WAIT_GRAPH}/graph.wat
  COMMAND ${VORNA_PYTHON} ${CMAKE_SOURCE_DIR}/src/platform/web/web_waits.py
    ${VORNA_WAIT_GRAPH}/graph.wat ${VORNA_NEVER_WAITS}
  DEPENDS vorna_wait_graph ${CMAKE_SOURCE_DIR}/src/platform/web/web_waits.py)
add_custom_target(vorna_never_waits DEPENDS ${VORNA_NEVER_WAITS})
add_dependencies(vorna vorna_never_waits)
# The page's side of the machine, run before the program: the game's data, a replay shared by a
# link, the world table, the player's files, the offline worker, then keys, waits, canvas and speaker, then the
# touch controls and the gamepads, which press its keys.
set(VORNA_WEB_PAGE_JS
  ${CMAKE_SOURCE_DIR}/web/web_data.js
  ${CMAKE_SOURCE_DIR}/web/web_share.js
  ${CMAKE_SOURCE_DIR}/web/web_world.js
  ${CMAKE_SOURCE_DIR}/web/web_player_files.js
  ${CMAKE_SOURCE_DIR}/web/web_offline.js
  ${CMAKE_SOURCE_DIR}/web/web_page.js
  ${CMAKE_SOURCE_DIR}/web/web_touch.js
  ${CMAKE_SOURCE_DIR}/web/web_gamepad.js)
foreach(script ${VORNA_WEB_PAGE_JS})
  target_link_options(vorna PRIVATE "SHELL:--pre-js ${script}")
  target_link_options(vorna_wait_graph PRIVATE "SHELL:--pre-js ${script}")
endforeach()
set(VORNA_WEB_LINK_OPTIONS -fexceptions -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1)
target_link_options(vorna_wait_graph PRIVATE ${VORNA_WEB_LINK_OPTIONS} --profiling-funcs)
target_link_options(vorna PRIVATE ${VORNA_WEB_LINK_OPTIONS}
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sASYNCIFY_REMOVE=@${VORNA_NEVER_WAITS})
set_target_properties(vorna PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${VORNA_WEB_PAGE}
  LINK_DEPENDS "${VORNA_WEB_PAGE_JS};${VORNA_NEVER_WAITS}")
# The link leaves the local names whole; shortened they make the script a quarter smaller.
add_custom_command(TARGET vorna POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
    node ${CMAKE_SOURCE_DIR}/src/platform/web/web_shorten.cjs ${VORNA_WEB_PAGE}/vorna.js)

# The hand-written page and its manifest go beside the program as they are, the icons under
# the names the manifest gives them, the data packed.
set(VORNA_WEB_PACK ${CMAKE_SOURCE_DIR}/src/platform/web/web_pack.sh)
set(VORNA_WEB_COPIES)
foreach(source index.html vorna.webmanifest)
  add_custom_command(OUTPUT ${VORNA_WEB_PAGE}/${source}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${source} ${VORNA_WEB_PAGE}/${source}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${source})
  list(APPEND VORNA_WEB_COPIES ${VORNA_WEB_PAGE}/${source})
endforeach()
foreach(size 192 512)
  set(icon ${VORNA_WEB_ICONS}/${size}x${size}/apps/vorna.png)
  add_custom_command(OUTPUT ${VORNA_WEB_PAGE}/icon-${size}.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${VORNA_WEB_PAGE}/icon-${size}.png
    DEPENDS ${icon})
  list(APPEND VORNA_WEB_COPIES ${VORNA_WEB_PAGE}/icon-${size}.png)
endforeach()
foreach(icon maskable-512.png touch-180.png)
  add_custom_command(OUTPUT ${VORNA_WEB_PAGE}/icon-${icon}
    COMMAND ${CMAKE_COMMAND} -E copy ${VORNA_WEB_PHONE_ICONS}/${icon} ${VORNA_WEB_PAGE}/icon-${icon}
    DEPENDS ${VORNA_WEB_PHONE_ICONS}/${icon})
  list(APPEND VORNA_WEB_COPIES ${VORNA_WEB_PAGE}/icon-${icon})
endforeach()
file(GLOB VORNA_WEB_DATA_FILES CONFIGURE_DEPENDS ${VORNA_WEB_DATA}/*)
add_custom_command(OUTPUT ${VORNA_WEB_PAGE}/vorna-data.tar.gz
  COMMAND bash ${VORNA_WEB_PACK} data ${VORNA_WEB_DATA} ${VORNA_WEB_PAGE}/vorna-data.tar.gz
  DEPENDS ${VORNA_WEB_DATA_FILES} ${VORNA_WEB_PACK})
# Last, once every file is there: the worker named by them all, and the compressed copies.
add_custom_command(OUTPUT ${VORNA_WEB_PAGE}/service_worker.js
  COMMAND bash ${VORNA_WEB_PACK} finish ${VORNA_WEB_PAGE} ${CMAKE_SOURCE_DIR}/web/service_worker.js
  DEPENDS vorna ${VORNA_WEB_COPIES} ${VORNA_WEB_PAGE}/vorna-data.tar.gz
    ${CMAKE_SOURCE_DIR}/web/service_worker.js ${VORNA_WEB_PACK})
add_custom_target(web_page ALL DEPENDS ${VORNA_WEB_PAGE}/service_worker.js)

# The PC model's own tests, compiled for the browser's machine too and run under node: the
# desktop and the page share that model, so it must behave the same on both compilers.
set(VORNA_GTEST_SOURCE /usr/src/googletest/googletest)
if(EXISTS ${VORNA_GTEST_SOURCE}/src/gtest-all.cc)
  add_library(vorna_web_gtest STATIC EXCLUDE_FROM_ALL ${VORNA_GTEST_SOURCE}/src/gtest-all.cc
    ${VORNA_GTEST_SOURCE}/src/gtest_main.cc)
  target_include_directories(vorna_web_gtest SYSTEM PUBLIC ${VORNA_GTEST_SOURCE}/include
    PRIVATE ${VORNA_GTEST_SOURCE})
  target_compile_options(vorna_web_gtest PRIVATE -fexceptions -w)
  file(GLOB VORNA_PC_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/platform/pc/*_test.cpp)
  add_executable(vorna_pc_tests EXCLUDE_FROM_ALL ${VORNA_PC_TEST_SOURCES})
  target_include_directories(vorna_pc_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(vorna_pc_tests PRIVATE -fexceptions)
  target_link_libraries(vorna_pc_tests PRIVATE platform_headless platform_pc vorna_core vorna_web_gtest)
  target_link_options(vorna_pc_tests PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1
    -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  set_target_properties(vorna_pc_tests PROPERTIES SUFFIX ".js")
endif()
