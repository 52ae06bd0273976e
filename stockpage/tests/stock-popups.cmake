# The keyboard search, the pop-up quote, the cycle view and the F10 window on
# the test desktop, fed from simbroker's servers through the real engine.
orv_test_group(stockpage_tests stock-popups "StockSearch*:FindStockDialog*:F10View*:CycleView*:PopQuote*")
# The search tests copy the delivered dictionary of the build.
if(TARGET stockpage_tests AND TARGET pellune_db)
  add_dependencies(stockpage_tests pellune_db)
endif()
