# The browser build (KESTRIN_TARGET=web, cmake/toolchains/web.cmake): the
# game as kestrin.js, kestrin.wasm and kestrin.data beside our own page
# index.html, ready for any static server; the test programs for node.
if(NOT KESTRIN_TARGET STREQUAL web)
  return()
endif()
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KESTRIN_TARGET=web needs -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/web.cmake")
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
# The package is made at the link: new data (the host build's) links anew.
file(GLOB KESTRIN_WEB_DATA_FILES ${KESTRIN_HOST_DATA_DIR}/gfx/* ${KESTRIN_HOST_DATA_DIR}/sounds/*)
set_property(TARGET kestrin APPEND PROPERTY LINK_DEPENDS ${KESTRIN_WEB_PRE_JS} ${KESTRIN_WEB_DATA_FILES})

# Our page beside the program.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/web/index.html ${CMAKE_BINARY_DIR}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/index.html)
add_custom_target(web_page DEPENDS ${CMAKE_BINARY_DIR}/index.html)
add_dependencies(kestrin web_page)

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

# make bench-web: the loads of the benchmarks on the page's canvas.
add_executable(kestrin_web_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/web_frames.cpp ${KESTRIN_LOADS_SOURCES})
target_link_libraries(kestrin_web_bench PRIVATE kestrin_core)
target_include_directories(kestrin_web_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
# The page's package puts the data at the root of its file system.
target_compile_definitions(kestrin_web_bench PRIVATE KESTRIN_DATA_DIR="/")
add_dependencies(kestrin_web_bench gamedata)
target_link_options(kestrin_web_bench PRIVATE
  "SHELL:--preload-file ${KESTRIN_DATA_DIR}/gfx@/gfx"
  "SHELL:--preload-file ${KESTRIN_DATA_DIR}/sounds@/sounds"
  "SHELL:--pre-js ${KESTRIN_WEB_PRE_JS}" -sENVIRONMENT=web)
set_property(TARGET kestrin_web_bench APPEND PROPERTY LINK_DEPENDS ${KESTRIN_WEB_PRE_JS} ${KESTRIN_WEB_DATA_FILES})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bench.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/bench/web_bench.html ${CMAKE_BINARY_DIR}/bench.html
  DEPENDS ${CMAKE_SOURCE_DIR}/bench/web_bench.html)
add_custom_target(web_bench_page DEPENDS ${CMAKE_BINARY_DIR}/bench.html)
add_dependencies(kestrin_web_bench web_bench_page)
