# The end-to-end run: the real game in a real X window under Xvfb, played
# with xdotool. It leaves its screenshots (PNG) and the game's output in
# build*/e2e, where `make readme-pictures` takes the README's pictures from.
if(KESTRIN_TESTS)
  find_program(KESTRIN_XVFB_RUN xvfb-run)
  find_program(KESTRIN_XDOTOOL xdotool)
  find_program(KESTRIN_CONVERT convert)
  find_package(Python3 COMPONENTS Interpreter)
  if(KESTRIN_XVFB_RUN AND KESTRIN_XDOTOOL AND KESTRIN_CONVERT AND Python3_Interpreter_FOUND)
    add_test(NAME E2E.PlayThrough
      COMMAND ${KESTRIN_XVFB_RUN} -a -s "-screen 0 640x480x24"
              ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/play_through.py
              $<TARGET_FILE:kestrin> ${KESTRIN_DATA_DIR} ${CMAKE_BINARY_DIR}/e2e)
    # A window of its own: SDL must not be told to stay headless here. A
    # game binary this machine cannot start (a cross build's) skips the run.
    set_tests_properties(E2E.PlayThrough PROPERTIES
      TIMEOUT 180 LABELS e2e RUN_SERIAL ON
      ENVIRONMENT "SDL_AUDIODRIVER=dummy"
      FAIL_REGULAR_EXPRESSION "FAIL  "
      SKIP_RETURN_CODE 77)
  else()
    message(STATUS "end-to-end run skipped: needs xvfb-run, xdotool, convert and python3")
  endif()
endif()
