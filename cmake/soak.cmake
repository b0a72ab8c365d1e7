# The soak: a long saturated battle. CTest runs a short one; `make soak`
# runs a full simulated hour under the sanitizers.
add_executable(kestrin_soak ${CMAKE_SOURCE_DIR}/tests/soak/soak.cpp)
target_link_libraries(kestrin_soak PRIVATE kestrin_core)
target_include_directories(kestrin_soak PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(kestrin_soak PRIVATE KESTRIN_DATA_DIR="${KESTRIN_DATA_DIR}")
add_dependencies(kestrin_soak gamedata)
# Not in the browser build: node's clock makes those ten minutes most of an hour.
if(KESTRIN_TESTS AND NOT KESTRIN_TARGET STREQUAL web)
  # Ten minutes of battle with a new field every 100 s: three of each kind.
  add_test(NAME Soak.Short COMMAND kestrin_soak 600 100)
  set_tests_properties(Soak.Short PROPERTIES ENVIRONMENT "${KESTRIN_TEST_ENV}" TIMEOUT 1200)
endif()
