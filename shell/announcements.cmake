# The announcement window over the real browser helper, the stub browser and
# (one test) the real browser program (label stock-extras). The test program
# lives in the program folder, so res\default_html\pop.html is found below
# it as the terminal finds it.
if(ORV_TESTS)
  orv_test_executable(shell_placard_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/announcements/placard_dialog_test.cpp
                      DEPS shell)
  if(TARGET shell_placard_tests)
    set_target_properties(shell_placard_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_compile_definitions(shell_placard_tests PRIVATE BRISEL_STUB="$<TARGET_FILE:brisel_stub>"
                               BRISEL_PROGRAM="$<TARGET_FILE:Brisel>")
    add_dependencies(shell_placard_tests brisel_stub Brisel resources)
  endif()
  orv_test_group(shell_placard_tests stock-extras "*" TIMEOUT 600)
  if(ORV_SANITIZE AND TEST shell_placard_tests.stock-extras)
    # The web engine frees some of its objects with sizes of its own, which
    # AddressSanitizer takes for a mismatched delete (as in the browser
    # program's tests).
    set_property(TEST shell_placard_tests.stock-extras APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=${ORV_ASAN_OPTIONS_WEB_ENGINE}")
  endif()
endif()
