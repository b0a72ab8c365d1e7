# The game's icon, painted by tools/mkicon into build/icons: PNGs at 32, 64,
# 128 and 256 px (desktop icon theme, the console's zip) and a header with the
# 32 px picture that the desktop home compiles in as its window icon. A cross
# build cannot run the tool; it takes the header from the host build.
set(KESTRIN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(KESTRIN_ICON_SIZES 32 64 128 256)
set(KESTRIN_ICON_HEADER ${KESTRIN_ICON_DIR}/kestrin_icon32.h)
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(mkicon ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp ${CMAKE_SOURCE_DIR}/tools/art_image.cpp)
  target_link_libraries(mkicon PRIVATE m)
  set(KESTRIN_ICON_OUTPUTS ${KESTRIN_ICON_HEADER})
  foreach(size ${KESTRIN_ICON_SIZES})
    list(APPEND KESTRIN_ICON_OUTPUTS ${KESTRIN_ICON_DIR}/kestrin-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${KESTRIN_ICON_OUTPUTS}
    COMMAND mkicon ${KESTRIN_ICON_DIR}
    DEPENDS mkicon
    COMMENT "Painting the game's icon")
  add_custom_target(icons DEPENDS ${KESTRIN_ICON_OUTPUTS})
  if(TARGET test_icon)
    target_compile_definitions(test_icon PRIVATE KESTRIN_ICON_TOOL="$<TARGET_FILE:mkicon>")
    add_dependencies(test_icon mkicon)
  endif()
else()
  set(KESTRIN_HOST_ICON_DIR "${KESTRIN_HOST_DATA_DIR}/../icons" CACHE PATH "icon directory of a host build")
  add_custom_command(OUTPUT ${KESTRIN_ICON_HEADER}
    COMMAND ${CMAKE_COMMAND} -E copy ${KESTRIN_HOST_ICON_DIR}/kestrin_icon32.h ${KESTRIN_ICON_HEADER}
    COMMENT "Copying the host build's window icon")
  add_custom_target(icons DEPENDS ${KESTRIN_ICON_HEADER})
endif()
add_dependencies(gamedata icons)
add_dependencies(kestrin_core icons)
target_include_directories(kestrin_core PUBLIC ${KESTRIN_ICON_DIR})
