# The block monitor and the short-term board: their lists are variants of
# the stock tables' column sets (quotes), their charts the K-line view and
# the indicator bars (charts).
target_link_libraries(monitor PUBLIC quotes charts)
