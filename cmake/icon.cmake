# The game's icon, painted by tools/mkicon into build/icons: PNGs at 32, 64,
# 128 and 256 px (desktop icon theme, the console's zip) and headers with the
# 32, 64 and 128 px pictures that the desktop home compiles in as its window
# icon. A cross build cannot run the tool; it takes the headers from the host
# build.
set(KESTRIN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(KESTRIN_ICON_SIZES 32 64 128 256)
set(KESTRIN_ICON_HEADERS "")
foreach(size 32 64 128)
  list(APPEND KESTRIN_ICON_HEADERS ${KESTRIN_ICON_DIR}/kestrin_icon${size}.h)
endforeach()
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(mkicon ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp ${CMAKE_SOURCE_DIR}/tools/art_image.cpp)
  target_link_libraries(mkicon PRIVATE m)
  set(KESTRIN_ICON_OUTPUTS ${KESTRIN_ICON_HEADERS})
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
  set(copies "")
  foreach(header ${KESTRIN_ICON_HEADERS})
    get_filename_component(name ${header} NAME)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${KESTRIN_HOST_ICON_DIR}/${name} ${header})
  endforeach()
  add_custom_command(OUTPUT ${KESTRIN_ICON_HEADERS}
    ${copies}
    COMMENT "Copying the host build's window icon")
  add_custom_target(icons DEPENDS ${KESTRIN_ICON_HEADERS})
endif()
add_dependencies(gamedata icons)
add_dependencies(kestrin_core icons)
target_include_directories(kestrin_core PUBLIC ${KESTRIN_ICON_DIR})
