# What the host's glibc makes of the battle's numbers (tests/reference.cpp),
# for the builds on another C library to be held against: the host build
# writes build/reference/, a cross build reads the host build's.
#   libc.txt     rand, tan, cos and the gun's frames; made with the game's data
#   battles.txt  self-running battles from many seeds; on request (target
#                reference_battles), as it needs the data itself
set(KESTRIN_REFERENCE_DIR ${CMAKE_BINARY_DIR}/reference)
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(kestrin_reference ${CMAKE_SOURCE_DIR}/tests/reference.cpp)
  target_link_libraries(kestrin_reference PRIVATE kestrin_core)
  target_include_directories(kestrin_reference PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(kestrin_reference PRIVATE KESTRIN_DATA_DIR="${KESTRIN_DATA_DIR}")
  add_custom_command(OUTPUT ${KESTRIN_REFERENCE_DIR}/libc.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRIN_REFERENCE_DIR}
    COMMAND kestrin_reference libc ${KESTRIN_REFERENCE_DIR}/libc.txt
    DEPENDS kestrin_reference
    COMMENT "Asking glibc for the battle's numbers")
  add_custom_target(reference_libc DEPENDS ${KESTRIN_REFERENCE_DIR}/libc.txt)
  add_dependencies(gamedata reference_libc)
  add_custom_command(OUTPUT ${KESTRIN_REFERENCE_DIR}/battles.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRIN_REFERENCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            $<TARGET_FILE:kestrin_reference> battles ${KESTRIN_REFERENCE_DIR}/battles.txt
    DEPENDS kestrin_reference art sounds fonts
    COMMENT "Playing the reference battles")
  add_custom_target(reference_battles DEPENDS ${KESTRIN_REFERENCE_DIR}/battles.txt)
  set(KESTRIN_LIBC_REFERENCE ${KESTRIN_REFERENCE_DIR}/libc.txt)
  set(KESTRIN_BATTLES_REFERENCE ${KESTRIN_REFERENCE_DIR}/battles.txt)
else()
  set(KESTRIN_LIBC_REFERENCE ${KESTRIN_HOST_DATA_DIR}/../reference/libc.txt)
  set(KESTRIN_BATTLES_REFERENCE ${KESTRIN_HOST_DATA_DIR}/../reference/battles.txt)
endif()
foreach(name test_libc test_replay_web)
  if(TARGET ${name})
    target_compile_definitions(${name} PRIVATE
      KESTRIN_LIBC_REFERENCE="${KESTRIN_LIBC_REFERENCE}" KESTRIN_BATTLES_REFERENCE="${KESTRIN_BATTLES_REFERENCE}")
  endif()
endforeach()
