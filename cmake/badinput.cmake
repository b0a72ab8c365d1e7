# The end-to-end bad-input tests start the real game binary.
add_library(kestrin_fasttime SHARED ${CMAKE_SOURCE_DIR}/tests/shim/fasttime.c)
# A preloaded library cannot carry the sanitizer runtime: the game has it.
target_compile_options(kestrin_fasttime PRIVATE -fno-sanitize=all)
target_link_options(kestrin_fasttime PRIVATE -fno-sanitize=all)

if(KESTRIN_TESTS AND TARGET test_badinput)
  add_dependencies(test_badinput kestrin)
endif()
if(KESTRIN_TESTS AND TARGET test_badchart)
  add_dependencies(test_badchart kestrin kestrin_fasttime)
  target_compile_definitions(test_badchart PRIVATE
    KESTRIN_FASTTIME_LIB="$<TARGET_FILE:kestrin_fasttime>"
    KESTRIN_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp")
endif()
