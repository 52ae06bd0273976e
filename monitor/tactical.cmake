# The tactical board fills its lists with the quote table's column sets and
# shows mini charts.
target_link_libraries(monitor PUBLIC quotes charts)
