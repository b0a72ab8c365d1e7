# The end-to-end tests of the name entry start the real game with its clock
# sped up: signing, and the ends from outside while it is on the screen.
foreach(test test_name_entry test_outside_end)
  if(KESTRIN_TESTS AND TARGET ${test})
    add_dependencies(${test} kestrin kestrin_fasttime)
    target_compile_definitions(${test} PRIVATE
      KESTRIN_FASTTIME_LIB="$<TARGET_FILE:kestrin_fasttime>"
      KESTRIN_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp")
  endif()
endforeach()
