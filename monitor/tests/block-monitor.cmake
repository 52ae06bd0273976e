# The star map view and the block monitor's list fills, on the test desktop.
orv_test_group(monitor_tests block-monitor "StarsView*:MonitorFills*")
