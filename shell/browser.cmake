# The browser helper speaks the browser program's catalogue and draws the
# line of a page area without its page as the program does.
target_link_libraries(shell PUBLIC brisel_catalogue brisel_page_line)
if(ORV_TESTS)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/browser ${CMAKE_CURRENT_BINARY_DIR}/tests/browser)
endif()
