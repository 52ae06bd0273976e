# The stock page's K-line reply step (engine copy, day-store merge and
# read-back over 6,400 stored bars, copy under the view's lock, forward
# adjustment, recalculation) against one copy of a K-line area.
find_package(Qt6 REQUIRED COMPONENTS Gui)
orv_benchmark(stockpage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/stockpage_bench.cpp DEPS stockpage Qt6::Gui)
