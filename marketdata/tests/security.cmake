# Day-bar files under kills and damage. The kill loop is one case of fifty
# child generations, each as long as the machine makes it: on a loaded
# machine it takes most of the group's time.
orv_test_group(marketdata_tests security "CrashSafeDayStore*:DamagedDayStore*" TIMEOUT 600 CASE_TIMEOUT 500)
