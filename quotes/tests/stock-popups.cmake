# The multi-stock view on the test desktop against simbroker's market-data
# server through the real engine. A failing test can run through two of the
# loopback fixture's waits (the pushed replies before the picture, then the
# reply during the box) before its assertion: the group's time-out leaves
# room for both, so the failure is reported as itself.
orv_test_group(quotes_tests stock-popups "MultiStock*:StockCodeListRotation*:SharedSlotMerge*" TIMEOUT 600)
