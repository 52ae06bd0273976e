# Sources a unity build (test.sh's trees) compiles on their own: each keeps
# file-local helpers, colours or message handlers under names another source
# of the same library also uses (test files keep theirs in a namespace named
# after the file, so they need no entry). A source that shares a batch with a
# namesake fails to compile; its names are then made distinct, or it is
# listed here.
orv_compile_alone(
  charts/minute_chart_paint.cpp
  controls/gif_decoder.cpp
  controls/grid_ctrl.cpp
  foundation/http_request.cpp
  home/blog_wnd.cpp
  home/home_replies.cpp
  home/home_wnd.cpp
  home/info_list_wnd.cpp
  marketdata/json_reply_decoders.cpp
  marketdata/l2_indicators.cpp
  marketdata/market_states.cpp
  monitor/sms_block_wnd.cpp
  monitor/stock_list_wnd.cpp
  monitor/tactical_wnd.cpp
  platform/controls/win_ctl_listbox.cpp
  platform/controls/win_ctl_listview.cpp
  platform/controls/win_ctl_scrollbar.cpp
  platform/gdi/gdi_text.cpp
  quotes/analysis_sets.cpp
  quotes/quote_pool_view.cpp
  quotes/tests/quote_rank_view_test.cpp
  shell/download_dialog.cpp
  shell/login_dialog.cpp
  shell/net_option_dialog.cpp
  shell/own_import_dialog.cpp
  shell/pop_msg_dialog.cpp
  shell/select_site_dialog.cpp
  shell/tests/frame/main_frame_test.cpp
  stockpage/global_market_wnd.cpp
  stockpage/handicap_view.cpp
  stockpage/placard_dialog.cpp
  stockpage/pop_quote.cpp
  stockpage/price_statis_view.cpp
  stockpage/price_view.cpp
  tools/simbroker/http/sim_http_pages.cpp
  tools/simbroker/http/sim_http_services.cpp
  tools/simbroker/market_replies.cpp
  tools/simbroker/minute_tick_replies.cpp
  tools/simbroker/quote_list_replies.cpp
  tools/skins/skin_painter.cpp
  trading/ui/trade_login.cpp
  trading/ui/trade_query_view.cpp
)
