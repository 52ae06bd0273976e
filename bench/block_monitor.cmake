# The block monitor's star map view with 5,000 members on the offscreen
# platform: a list handed over and redrawn, and one mouse move with its hit
# test and strip repaint, against a plain fill of the same memory surface.
find_package(Qt6 REQUIRED COMPONENTS Gui)
orv_benchmark(block_monitor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/block_monitor_bench.cpp DEPS monitor Qt6::Gui)
