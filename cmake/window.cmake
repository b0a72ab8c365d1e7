# The desktop window's end-to-end tests start the real game under Xvfb and
# talk to the X server themselves (the close button, the icon, the pointer:
# libx11-dev and libxfixes-dev, from the base bootstrap group). A cross
# build has no X library to link and no X server to run them: there
# test_window is built without them.
if(KESTRIN_TESTS AND TARGET test_window)
  find_package(X11)
  if(X11_FOUND AND X11_Xfixes_FOUND AND NOT CMAKE_CROSSCOMPILING)
    target_link_libraries(test_window PRIVATE X11::X11 X11::Xfixes)
    target_compile_definitions(test_window PRIVATE KESTRIN_X11_TESTS=1)
  elseif(NOT CMAKE_CROSSCOMPILING)
    message(STATUS "window tests under Xvfb skipped: need libx11-dev and libxfixes-dev")
  endif()
  add_dependencies(test_window kestrin)
  target_compile_definitions(test_window PRIVATE
    KESTRIN_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp")
endif()
