# The session dialogs (site selection, proxy options, day-bar download,
# dictionary repair, new-message notice, watch-list import): sources of the
# shell library (its glob), tests with the label `shell-dialogs` against the
# simulated brokerage, real proxies and files of the tests' own.
find_package(Qt6 REQUIRED COMPONENTS Gui)
file(GLOB SHELL_DIALOG_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogs/*.cpp)
orv_test_executable(shell_dialog_tests SOURCES ${SHELL_DIALOG_TEST_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/login_test_support.cpp
  ${CMAKE_SOURCE_DIR}/controls/tests/resource_fixture.cpp
  DEPS shell simbroker_http simbroker Qt6::Gui)
if(TARGET shell_dialog_tests)
  add_dependencies(shell_dialog_tests resources)
endif()
orv_test_group(shell_dialog_tests shell-dialogs "*" TIMEOUT 600)
