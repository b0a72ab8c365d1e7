# The desktop window's end-to-end tests start the real game under Xvfb and
# talk to the X server themselves (the close button).
if(KESTRIN_TESTS AND TARGET test_window)
  find_package(X11 REQUIRED)
  target_link_libraries(test_window PRIVATE X11::X11)
  add_dependencies(test_window kestrin)
  target_compile_definitions(test_window PRIVATE
    KESTRIN_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp")
endif()
