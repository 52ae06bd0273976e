# The block file beside the data set (the program also takes --blocks FILE).
target_compile_definitions(simbroker PRIVATE ORV_BLOCK_SET="${CMAKE_CURRENT_SOURCE_DIR}/data/blocks.txt")
