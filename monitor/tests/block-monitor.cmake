# The star map view, the block monitor and the short-term alert board, on
# the test desktop with lists decoded from simbroker's reply builders.
orv_test_group(monitor_tests block-monitor "StarsView*")
