# The ranking boards, the stock pool and the analysis column sets of the main
# quote table, against simbroker's market-data server. The group takes about
# 7 s plain, 27 s under the sanitizers and up to 60 s beside three times the
# cores in busy processes; should the rank boards fall behind their 10 ms
# pushes, each of the push test's eight resizes runs the queue 30 s at most,
# which the sanitizers' 900 s still covers.
orv_test_group(quotes_tests quote-boards "RankBoards*:StockPool*:AnalysisSets*:AnalysisTabs*" TIMEOUT 300)
