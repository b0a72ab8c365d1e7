# Cross build for a browser: Debian's emscripten, against classic SDL 1.2,
# SDL_mixer 1.2 and GoogleTest as scripts/web-sdl.sh builds them. Test
# programs run in node.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/web.cmake -DKESTRIN_TARGET=web \
#         -DKESTRIN_WEB_SDL=<folder web-sdl.sh printed>

if(NOT KESTRIN_WEB_SDL OR NOT EXISTS "${KESTRIN_WEB_SDL}/lib/libSDL.a")
  message(FATAL_ERROR "set KESTRIN_WEB_SDL to the folder scripts/web-sdl.sh built")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRIN_WEB_SDL)

# Debian's emcc finds its JS parser among Debian's node modules; the link
# runs it, whoever starts the build.
set(KESTRIN_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${KESTRIN_NODE_PATH})
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=${KESTRIN_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=${KESTRIN_NODE_PATH})
# This emscripten's loader takes node's fetch for the browser's and cannot
# fetch a file path with it.
find_program(KESTRIN_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRIN_NODE} --no-experimental-fetch)

execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE _emroot OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _emresult)
if(NOT _emresult EQUAL 0)
  message(FATAL_ERROR "em-config not found: scripts/bootstrap.sh web installs emscripten")
endif()
include(${_emroot}/cmake/Modules/Platform/Emscripten.cmake)

# pkg-config reads only the web build's .pc files (their libraries by full
# path: -lSDL would be emscripten's own SDL emulation).
set(ENV{PKG_CONFIG_LIBDIR} "${KESTRIN_WEB_SDL}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(GTest_DIR "${KESTRIN_WEB_SDL}/lib/cmake/GTest" CACHE PATH "GoogleTest built for the browser" FORCE)
# pkg-config's answers stay in the cache: libraries built anew, in a new
# folder, are asked for again.
if(NOT "${KESTRIN_WEB_SDL}" STREQUAL "$CACHE{KESTRIN_WEB_SDL_CHECKED}")
  unset(__pkg_config_checked_SDL CACHE)
  set(KESTRIN_WEB_SDL_CHECKED "${KESTRIN_WEB_SDL}" CACHE INTERNAL "the folder pkg-config was last asked about")
endif()
