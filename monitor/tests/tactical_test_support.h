// Shared pieces of the stock list, alert list and board tests: a window
// that records the notices it receives, and snapshot probes.
#pragma once

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "controls/control_messages.h"
#include "controls/grid_messages.h"
#include "marketdata/quote_record.h"
#include "monitor/stock_list_wnd.h"
#include "quotes/quote_messages.h"
#include "platform/mfc/afx.h"

namespace tactical_test {

struct Notice {
  Notice(UINT m, WPARAM w, LPARAM l) : message(m), wParam(w), lParam(l) {}
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  StockKey key{};        // the payload's key, copied before it is freed
  StockListPage page{};  // the payload's page pair, copied before it is freed
  StockListInfo info{};  // WM_SET_STOCK_LIST: the record as it was when received
  std::vector<StockKey> keys;  // WM_SET_STOCK_LIST: the payload's keys
};

// Records the messages of interest; frees the heap payloads it owns as the
// boards do (WM_STOCKLIST_PAGE's pair, WM_ALERT_ROW_PICK's key).
class RecordingWnd : public CWnd {
 public:
  std::vector<Notice> log;
  std::vector<Notice> Of(UINT message) const {
    std::vector<Notice> out;
    for (const Notice& n : log)
      if (n.message == message) out.push_back(n);
    return out;
  }
  LRESULT answer = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case WM_GRID_ACTIVATE:
      case WM_GRID_SELECT:
      case WM_GRID_SORT:
      case WM_KEYDOWN:
      case WM_LIST_COMMAND_NOTICE:
      case WM_MINICHART_BUTTON:
      case WM_KEY_COMMAND:
        log.push_back({msg, w, l});
        return CWnd::WindowProc(msg, w, l);
      case WM_STOCKLIST_PAGE: {
        auto* page = reinterpret_cast<StockListPage*>(l);
        Notice n{msg, w, l};
        if (page) n.page = *page;
        delete page;
        log.push_back(n);
        return 0;
      }
      case WM_SHOW_BLOCK_STOCKS:
        log.push_back({msg, w, l});
        return 0;
      case WM_SHOW_STOCK: {
        Notice n{msg, w, l};
        if (auto key = TakeShowStockKey(static_cast<uintptr_t>(l))) n.key = *key;
        log.push_back(n);
        return 0;
      }
      case WM_SET_STOCK_LIST: {
        Notice n{msg, w, l};
        if (w) n.info = *reinterpret_cast<StockListInfo*>(w);
        if (auto payload = TakeStockListPayload(l)) n.keys = payload->keys;
        log.push_back(n);
        return 0;
      }
      case WM_ALERT_ROW_PICK: {
        auto* key = reinterpret_cast<StockKey*>(l);
        Notice n{msg, w, l};
        if (key) n.key = *key;
        delete key;
        log.push_back(n);
        return 0;
      }
      default: return CWnd::WindowProc(msg, w, l);
    }
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(40, 40, 40));
  }
};

// A snapshot's pixel as 0xRRGGBB.
inline uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// 0xRRGGBB of a colour word.
inline uint32_t RgbOf(COLORREF c) {
  return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

inline bool Near(uint32_t p, uint32_t rgb, int within) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > within) return false;
  return true;
}

// Pixels of the rectangle within `within` of rgb in every channel.
inline int CountNear(const QImage& image, uint32_t rgb, int l, int t, int r, int b, int within = 0x30) {
  int n = 0;
  for (int y = std::max(t, 0); y < std::min(b, image.height()); ++y)
    for (int x = std::max(l, 0); x < std::min(r, image.width()); ++x) n += Near(Rgb(image, x, y), rgb, within);
  return n;
}

}  // namespace tactical_test
