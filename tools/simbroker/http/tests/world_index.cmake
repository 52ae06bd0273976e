# The world-index service of the home page's map.
orv_test_group(simbroker_http_tests stock-extras "SimWorldIndex*")
