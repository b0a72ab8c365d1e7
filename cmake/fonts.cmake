# The four glyph strips, rasterised at build time by tools/mkfont from a free
# TrueType face (Debian package fonts-dejavu-core). A cross build cannot run
# the tool; it takes the host build's data (cmake/cross.cmake).
if(NOT CMAKE_CROSSCOMPILING)
  set(KESTRIN_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
      CACHE FILEPATH "TrueType face the game's fonts are rendered from")
  if(NOT EXISTS ${KESTRIN_FONT_FILE})
    message(FATAL_ERROR "${KESTRIN_FONT_FILE} is missing: install fonts-dejavu-core")
  endif()
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)

  add_executable(mkfont ${CMAKE_SOURCE_DIR}/tools/mkfont.cpp)
  target_link_libraries(mkfont PRIVATE PkgConfig::FREETYPE)

  set(KESTRIN_FONT_OUTPUTS
    ${KESTRIN_DATA_DIR}/gfx/ft_red.bmp
    ${KESTRIN_DATA_DIR}/gfx/ft_yellow.bmp
    ${KESTRIN_DATA_DIR}/gfx/ft_red14.bmp
    ${KESTRIN_DATA_DIR}/gfx/ft_neon.bmp)
  add_custom_command(
    OUTPUT ${KESTRIN_FONT_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRIN_DATA_DIR}/gfx
    COMMAND mkfont ${KESTRIN_FONT_FILE} ${KESTRIN_DATA_DIR}
    DEPENDS mkfont ${KESTRIN_FONT_FILE}
    COMMENT "Rendering the fonts"
    VERBATIM)
  add_custom_target(fonts DEPENDS ${KESTRIN_FONT_OUTPUTS})
  add_dependencies(gamedata fonts)
endif()
