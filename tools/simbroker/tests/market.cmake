# Wire encoders, the market-data server, and the simbroker program as the
# demo starts it.
orv_test_group(simbroker_tests simbroker "WireEncoders*:MarketServer*:SimBrokerProgram*" TIMEOUT 300)
add_dependencies(simbroker_tests simbroker_program)
