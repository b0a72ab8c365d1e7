# libFuzzer targets for the readers of outside input. Built only in a clang
# build configured with -DKESTRIN_FUZZ=ON (see mk/fuzz.mk).
if(KESTRIN_FUZZ)
  file(GLOB KESTRIN_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
  foreach(src ${KESTRIN_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE kestrin_core)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
