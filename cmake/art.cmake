# Our own pictures and samples, generated at build time by host tools.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(mkart ${CMAKE_SOURCE_DIR}/tools/mkart.cpp ${CMAKE_SOURCE_DIR}/tools/art_image.cpp)
  add_executable(mksound ${CMAKE_SOURCE_DIR}/tools/mksound.cpp)
  target_link_libraries(mksound PRIVATE m)

  set(KESTRIN_ART_FILES ground particles crater small_crater units trees shots ammo logo icons cursors gun)
  set(KESTRIN_ART_OUTPUTS "")
  foreach(name ${KESTRIN_ART_FILES})
    list(APPEND KESTRIN_ART_OUTPUTS ${KESTRIN_DATA_DIR}/gfx/${name}.bmp)
  endforeach()
  add_custom_command(OUTPUT ${KESTRIN_ART_OUTPUTS}
    COMMAND mkart ${KESTRIN_DATA_DIR}
    DEPENDS mkart
    COMMENT "Painting the game's images")
  add_custom_target(art DEPENDS ${KESTRIN_ART_OUTPUTS})

  set(KESTRIN_SOUND_FILES expl1 expl2 expl3 autocannon gunfire scream1 scream2 click highlight)
  set(KESTRIN_SOUND_OUTPUTS "")
  foreach(name ${KESTRIN_SOUND_FILES})
    list(APPEND KESTRIN_SOUND_OUTPUTS ${KESTRIN_DATA_DIR}/sounds/${name}.wav)
  endforeach()
  add_custom_command(OUTPUT ${KESTRIN_SOUND_OUTPUTS}
    COMMAND mksound ${KESTRIN_DATA_DIR}
    DEPENDS mksound
    COMMENT "Synthesizing the game's sounds")
  add_custom_target(sounds DEPENDS ${KESTRIN_SOUND_OUTPUTS})

  add_dependencies(gamedata art sounds)
endif()
