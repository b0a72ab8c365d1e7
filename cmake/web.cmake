# The browser build (KESTRIN_TARGET=web, cmake/toolchain-web.cmake): the
# game as kestrin.js, kestrin.wasm and kestrin.data beside our own page
# index.html, ready for any static server; the test programs for node.
if(NOT KESTRIN_TARGET STREQUAL web)
  return()
endif()
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KESTRIN_TARGET=web needs -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-web.cmake")
endif()

# Every program: the frame loop runs as it is, SDL_Delay and the frame's
# wait yielding to the browser (ASYNCIFY); the exit handlers run at the end
# (EXIT_RUNTIME), as a program's do.
target_link_options(kestrin_core INTERFACE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432)

# The game: its data packed at the root of the page's file system, where
# it starts; HOME kept in IndexedDB. (A repeated --preload-file survives
# CMake's de-duplication of options only written with SHELL:.)
set(KESTRIN_WEB_PRE_JS ${CMAKE_SOURCE_DIR}/src/gp2x_joystick/gp2x_system_web.js)
target_link_options(kestrin PRIVATE
  "SHELL:--preload-file ${KESTRIN_DATA_DIR}/gfx@/gfx"
  "SHELL:--preload-file ${KESTRIN_DATA_DIR}/sounds@/sounds"
  "SHELL:--pre-js ${KESTRIN_WEB_PRE_JS}"
  -lidbfs.js -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=FS)
set_property(TARGET kestrin APPEND PROPERTY LINK_DEPENDS ${KESTRIN_WEB_PRE_JS})

# Our page beside the program, and the page's own look.
add_custom_command(TARGET kestrin POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/web/index.html ${CMAKE_BINARY_DIR}/index.html
  VERBATIM)

# The test programs in node, with the host's folders mounted.
if(KESTRIN_TESTS)
  configure_file(${CMAKE_SOURCE_DIR}/tests/web/node-pre.js.in ${CMAKE_BINARY_DIR}/node-pre.js @ONLY)
  set(KESTRIN_WEB_TEST_PROGRAMS "")
  foreach(src ${KESTRIN_TESTS_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    list(APPEND KESTRIN_WEB_TEST_PROGRAMS ${name})
  endforeach()
  file(GLOB KESTRIN_WEB_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
  foreach(src ${KESTRIN_WEB_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    list(APPEND KESTRIN_WEB_TEST_PROGRAMS replay_${name})
  endforeach()
  foreach(name ${KESTRIN_WEB_TEST_PROGRAMS} kestrin_soak)
    target_link_options(${name} PRIVATE "SHELL:--pre-js ${KESTRIN_WEB_PRE_JS}"
      "SHELL:--pre-js ${CMAKE_BINARY_DIR}/node-pre.js" -lnodefs.js -sENVIRONMENT=node)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${KESTRIN_WEB_PRE_JS} ${CMAKE_BINARY_DIR}/node-pre.js)
  endforeach()
  # What make check-web builds: the suites, not the desktop's other programs.
  add_custom_target(web_suites DEPENDS ${KESTRIN_WEB_TEST_PROGRAMS})
endif()
