# The announcement list and its window, and the world-index panel fed by
# simbroker's "PCGlobalIndex" service.
orv_test_group(stockpage_tests stock-extras "Announcement*:WorldIndex*:HtmlView*" TIMEOUT 300)
if(TARGET stockpage_tests)
  target_link_libraries(stockpage_tests PRIVATE simbroker_http)
endif()
