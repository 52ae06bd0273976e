# The page program's SOCKS relay: the owner lookup of a connection at each
# accept among 10,000 TCP sockets, the kernel's answer for the one socket
# beside a read of the kernel's tables.
orv_benchmark(relay SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/relay_bench.cpp DEPS brisel_relay)
