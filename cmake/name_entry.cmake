# The end-to-end name entry starts the real game with its clock sped up.
if(KESTRIN_TESTS AND TARGET test_name_entry)
  add_dependencies(test_name_entry kestrin kestrin_fasttime)
  target_compile_definitions(test_name_entry PRIVATE
    KESTRIN_FASTTIME_LIB="$<TARGET_FILE:kestrin_fasttime>"
    KESTRIN_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp")
endif()
