# The stock page inside the quote view against simbroker's market-data
# server.
orv_test_group(quotes_tests stockpage "QuoteViewStockPage*")
