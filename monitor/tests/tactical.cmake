# The stock list window, the short-term alert list with its kind table, and
# the tactical board built from them.
orv_test_group(monitor_tests tactical "StockListWnd*:AlertKinds*:SmsMarketView*:TacticalRules*:TacticalServed*")
if(TARGET monitor_tests)
  target_sources(monitor_tests PRIVATE ${CMAKE_SOURCE_DIR}/controls/tests/resource_fixture.cpp)
endif()
