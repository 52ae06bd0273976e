# On a 1024 x 768 screen as on the first pass's: RSI's N1 set to 5 in
# 修改指标参数 shows at once in the K-line's title and values, and 恢复缺省
# brings RSI6 back (journeys/27-rsi-periods.sh).

source "$(dirname "${BASH_SOURCE[0]}")/../27-rsi-periods.sh"
