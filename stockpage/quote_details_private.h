// What the stock page's sources share and nobody else uses: the messages it
// posts to itself, and small helpers over its child windows and requests.
#pragma once

#include "marketdata/quote_requests.h"
#include "platform/mfc/afx.h"

// From the first K-line reply (connection thread) to the UI thread: request
// the related data of the kinds whose bits are set in wParam (1 << kind).
constexpr UINT WM_REQUEST_RELATED_DATA = WM_USER + 0x248;

namespace quote_details {

// The main tab bar: a stock's six tabs (K线图, 分时图, 基础资料, 深度F9,
// 分时成交, 周期共振); an index's four leave out the two F10 tabs, so its
// items from kF10Tab on are the stock's kF10Tabs further.
constexpr int kStockMainTabs = 6;
constexpr int kF10Tab = 2;
constexpr int kF10Tabs = 2;

// Shows or hides a child that may not have been created yet.
inline void Show(CWnd* wnd, bool show) {
  if (wnd && wnd->m_hWnd) wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
inline void Show(CWnd& wnd, bool show) { Show(&wnd, show); }

inline bool Visible(CWnd* wnd) { return wnd && wnd->m_hWnd && wnd->IsWindowVisible(); }

// Cancels the request whose handle is kept in *handle, if any, and clears it.
inline void Cancel(QuoteEngine* engine, int* handle) {
  if (*handle != 0) CancelQuoteRequest(engine, *handle);
  *handle = 0;
}

}  // namespace quote_details
