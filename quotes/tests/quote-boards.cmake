# The ranking boards, the stock pool and the analysis column sets of the main
# quote table, against simbroker's market-data server.
orv_test_group(quotes_tests quote-boards "RankBoards*:StockPool*:AnalysisSets*:AnalysisTabs*")
