# The tactical board on the offscreen platform: the members list's copy and
# refill of 5,000 records, the own-stock order and both alert filters over a
# full alert area, against the members grid's plain repaint.
find_package(Qt6 REQUIRED COMPONENTS Gui)
orv_benchmark(tactical SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tactical_bench.cpp DEPS monitor Qt6::Gui)
