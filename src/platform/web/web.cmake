# The browser build: the game with the browser machine, as vorna.js and vorna.wasm, and its
# data preloaded into vorna.data. The page (web/index.html) goes beside them.
#
#   VORNA_WEB_DATA  the folder with the game's data files (written by the native data tool)
#   VORNA_WEB_PAGE  the folder the page is built into
set(VORNA_WEB_DATA "" CACHE PATH "The game's data files for the page")
set(VORNA_WEB_PAGE "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page is built")
if(NOT VORNA_WEB_DATA)
  message(FATAL_ERROR "VORNA_WEB_DATA must name the folder with the game's data files")
endif()

# The game throws its one error type through waits that hand the browser its turn.
target_compile_options(vorna_core PRIVATE -fexceptions)
target_compile_options(platform_pc PRIVATE -fexceptions)
target_compile_options(platform_headless PRIVATE -fexceptions)

file(GLOB VORNA_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
list(REMOVE_ITEM VORNA_WEB_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/web/web_entry.cpp)
add_library(platform_web OBJECT ${VORNA_WEB_SOURCES})
target_include_directories(platform_web PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(platform_web PRIVATE -fexceptions)
target_link_libraries(platform_web PUBLIC platform_pc)

add_executable(vorna ${CMAKE_SOURCE_DIR}/src/platform/web/web_entry.cpp)
target_compile_options(vorna PRIVATE -fexceptions)
target_link_libraries(vorna PRIVATE platform_web platform_pc vorna_core)
# The page's side of the machine, run before the program: storage, keys, waits, canvas and
# speaker, then the touch controls and the gamepads, which press its keys.
set(VORNA_WEB_PAGE_JS ${CMAKE_SOURCE_DIR}/src/platform/web/web_page.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/web_touch.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/web_gamepad.js)
foreach(script ${VORNA_WEB_PAGE_JS})
  target_link_options(vorna PRIVATE "SHELL:--pre-js ${script}")
endforeach()
target_link_options(vorna PRIVATE
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "SHELL:--preload-file ${VORNA_WEB_DATA}@/vorna")
set_target_properties(vorna PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${VORNA_WEB_PAGE}
  LINK_DEPENDS "${VORNA_WEB_PAGE_JS}")

# The hand-written page goes beside the program as it is.
add_custom_command(OUTPUT ${VORNA_WEB_PAGE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${VORNA_WEB_PAGE}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html)
add_custom_target(web_page ALL DEPENDS ${VORNA_WEB_PAGE}/index.html)

# The PC model's own tests, compiled for the browser's machine too and run under node: the
# desktop and the page share that model, so it must behave the same on both compilers.
set(VORNA_GTEST_SOURCE /usr/src/googletest/googletest)
if(EXISTS ${VORNA_GTEST_SOURCE}/src/gtest-all.cc)
  add_library(vorna_web_gtest STATIC EXCLUDE_FROM_ALL ${VORNA_GTEST_SOURCE}/src/gtest-all.cc
    ${VORNA_GTEST_SOURCE}/src/gtest_main.cc)
  target_include_directories(vorna_web_gtest SYSTEM PUBLIC ${VORNA_GTEST_SOURCE}/include
    PRIVATE ${VORNA_GTEST_SOURCE})
  target_compile_options(vorna_web_gtest PRIVATE -fexceptions -w)
  file(GLOB VORNA_PC_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/pc_*_test.cpp)
  add_executable(vorna_pc_tests EXCLUDE_FROM_ALL ${VORNA_PC_TEST_SOURCES})
  target_include_directories(vorna_pc_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(vorna_pc_tests PRIVATE -fexceptions)
  target_link_libraries(vorna_pc_tests PRIVATE platform_headless platform_pc vorna_core vorna_web_gtest)
  target_link_options(vorna_pc_tests PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1
    -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  set_target_properties(vorna_pc_tests PROPERTIES SUFFIX ".js")
endif()
