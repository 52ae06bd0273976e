# The main frame and the interfaces of the windows of other libraries it
# drives: sources of the shell library (its glob), tests with the label
# `frame` over recording stand-ins of those windows (tests/support).
target_link_libraries(shell PUBLIC marketdata quoteview trading_ui)
if(ORV_TESTS)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_BINARY_DIR}/tests/support)
endif()

set(SHELL_FRAME_TEST_SOURCES
  tests/frame/frame_commands_test.cpp
  tests/frame/frame_keys_test.cpp
  tests/frame/frame_key_order_test.cpp
  tests/frame/frame_placeholders_test.cpp
  tests/frame/frame_readers_test.cpp
  tests/frame/frame_trade_test.cpp
  tests/frame/frame_network_test.cpp
  tests/frame/main_frame_test.cpp
  tests/frame/navigater_test.cpp
  tests/frame/navigater_keys_test.cpp)
list(TRANSFORM SHELL_FRAME_TEST_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
orv_test_executable(shell_frame_tests SOURCES ${SHELL_FRAME_TEST_SOURCES} DEPS shell shell_test_support simbroker_http simbroker_trade)
if(TARGET shell_frame_tests)
  # The frame seeds its code dictionary from the build's res/pellune.db.
  add_dependencies(shell_frame_tests resources pellune_db)
endif()
orv_test_group(shell_frame_tests frame "*" TIMEOUT 600)

# Where the frame places its pages, with real browser helpers driving the
# stub browser program: a process of its own, joined to a private
# message-port folder.
orv_test_executable(shell_frame_page_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/frame/frame_page_placement_test.cpp
  DEPS shell shell_test_support)
if(TARGET shell_frame_page_tests)
  add_dependencies(shell_frame_page_tests resources pellune_db brisel_stub)
  target_compile_definitions(shell_frame_page_tests PRIVATE BRISEL_STUB="$<TARGET_FILE:brisel_stub>")
endif()
orv_test_group(shell_frame_page_tests frame "*" TIMEOUT 600)
