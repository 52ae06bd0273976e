# Two web tabs opened from the menus and closed again leave nothing behind:
# their page processes end, no page window stays on screen, and 行情 then
# shows the quote table.
base=$(brisel_pids | wc -l)
step "news-tab"
open_menu 资讯
choose_item 0 2   # 财经要闻
wait_on "a page process for 财经要闻" brisel_count_is $((base + 1))
wait_on "the 财经要闻 page inside the page area" page_shown
news=$PAGE
wait_on "the 财经要闻 page's pixels" page_has_text
shot news

step "reports-tab"
open_menu 资讯
choose_item 1 2   # 研究报告
wait_on "a page process for 研究报告" brisel_count_is $((base + 2))
reports_shown() { page_shown && [[ "$PAGE" != "$news" ]] && ! viewable "$news"; }
wait_on "the 研究报告 page in place of 财经要闻's" reports_shown
wait_on "the 研究报告 page's pixels" page_has_text
shot reports

step "close-tabs"
# The tabs are 首页, 财经要闻, 研究报告: close the chosen one (研究报告), then
# 财经要闻 (its close mark shows under the pointer).
close_tab 2
wait_on "研究报告's page process to end" brisel_count_is $((base + 1))
shot closed-one
close_tab 1
wait_on "财经要闻's page process to end" brisel_count_is "$base"
shot closed-both

step "quote-table"
show_quote_table
shot quote-table
