# Hong Kong and the index futures beside the data set (the program also
# takes --hongkong FILE and --futures FILE).
target_compile_definitions(simbroker PRIVATE ORV_HONG_KONG_SET="${CMAKE_CURRENT_SOURCE_DIR}/data/hongkong.txt"
                                             ORV_INDEX_FUTURES_SET="${CMAKE_CURRENT_SOURCE_DIR}/data/index_futures.txt")
