orv_fuzz_target(announcements SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/announcements_fuzz.cpp DEPS marketdata)
