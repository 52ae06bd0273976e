# The main quote table, push to pixels: simbroker's market-data server in
# process, the real engine and transport, the quote view with its table on
# the offscreen desktop; and the table's full refill against its plain
# repaint.
find_package(Qt6 REQUIRED COMPONENTS Gui)
orv_benchmark(quote_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quote_table_bench.cpp DEPS quoteview quotes_test_support simbroker Qt6::Gui)
