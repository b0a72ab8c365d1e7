# The card build (cmake/toolchains/gp2x-card.cmake) has no C++ library: every
# program links the little of it the game needs, ours (packaging/gp2x/runtime).
# The card's check (tests/card/card_check.cpp), the suite's core without a
# test framework, is built by the card build and by the host's suite, so the
# same program passes on both; make check-gp2x-run runs the card's under qemu.
if(KESTRIN_CARD)
  add_library(kestrin_card_runtime STATIC ${CMAKE_SOURCE_DIR}/packaging/gp2x/runtime/card_runtime.cpp)
  target_link_libraries(kestrin_core PUBLIC kestrin_card_runtime)
endif()

# Not in the browser build: the check's C library part forks, which node cannot.
if(KESTRIN_CARD OR (KESTRIN_TESTS AND NOT KESTRIN_TARGET STREQUAL web))
  add_executable(kestrin_card_check ${CMAKE_SOURCE_DIR}/tests/card/card_check.cpp)
  target_link_libraries(kestrin_card_check PRIVATE kestrin_core)
  target_include_directories(kestrin_card_check PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(kestrin_card_check PRIVATE KESTRIN_DATA_DIR="${KESTRIN_DATA_DIR}")
  add_dependencies(kestrin_card_check gamedata)
  set_target_properties(kestrin_card_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
if(TARGET kestrin_card_check AND KESTRIN_TESTS)
  add_test(NAME CardCheck COMMAND kestrin_card_check)
  set_tests_properties(CardCheck PROPERTIES ENVIRONMENT "${KESTRIN_TEST_ENV}")
endif()
