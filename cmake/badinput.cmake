# The end-to-end bad-input tests start the real game binary.
if(KESTRIN_TESTS AND TARGET test_badinput)
  add_dependencies(test_badinput kestrin)
endif()
if(KESTRIN_TESTS AND TARGET test_badchart)
  add_dependencies(test_badchart kestrin kestrin_fasttime)
endif()
