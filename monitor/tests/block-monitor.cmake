# The star map view, the block monitor and its list fills and the short-term
# alert board, on the test desktop; the boards against simbroker's market-data
# server through the real engine.
orv_test_group(monitor_tests block-monitor "StarsView*:MonitorFills*:BlockMonitor*:SmsBlock*" TIMEOUT 600)
if(TARGET monitor_tests)
  target_link_libraries(monitor_tests PRIVATE quoteview quotes_test_support)
endif()
