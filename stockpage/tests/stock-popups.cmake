# The keyboard search, the pop-up quote, the cycle view and the F10 window on
# the test desktop, fed from simbroker's servers through the real engine.
orv_test_group(stockpage_tests stock-popups "StockSearch*:FindStockDialog*:F10View*:CycleView*:PopQuote*" TIMEOUT 600)
# The search tests copy the delivered dictionary of the build (its target is
# made later, in tools/, so it is named here without checking for it).
if(TARGET stockpage_tests)
  add_dependencies(stockpage_tests pellune_db)
endif()
