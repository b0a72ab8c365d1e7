# Every fuzz target's seed corpus replayed by the ordinary suite, with the
# ordinary compiler: each tests/fuzz/fuzz_NAME.cpp (the same files the
# libFuzzer build takes) is linked with our own driver and run on every file
# of tests/fuzz/corpus/NAME, so a harness that no longer builds or trips on
# its own seeds fails `make check`.
if(KESTRIN_TESTS AND NOT KESTRIN_FUZZ)
  file(GLOB KESTRIN_REPLAY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
  foreach(src ${KESTRIN_REPLAY_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" corpus ${name})
    add_executable(replay_${name} ${src} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_corpus.cpp)
    target_link_libraries(replay_${name} PRIVATE kestrin_core)
    add_test(NAME FuzzReplay.${corpus}
      COMMAND replay_${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus})
    set_tests_properties(FuzzReplay.${corpus} PROPERTIES ENVIRONMENT "${KESTRIN_TEST_ENV}" TIMEOUT 120)
  endforeach()
endif()
