#include "stockpage/stock_page_panels.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text_codec.h"
#include "marketdata/f10_alert_decoders.h"
#include "monitor/sms_market_view.h"
#include "stockpage/cycle_res_view.h"
#include "stockpage/f10_view.h"

namespace {

// The cycle-resonance view under the page's interface (all on the UI
// thread; the view routes its own replies).
class CycleResPanel : public CCycleResView, public ICycleResPanel {
 public:
  CWnd* Window() override { return this; }
  void SetEngine(QuoteEngine* engine) override { CCycleResView::SetEngine(engine); }
  void ShowStock(const StockKey& key) override { CCycleResView::ShowStock(key); }
  void Clear() override { CCycleResView::Clear(); }
  void MoveSelection(UINT key) override { CCycleResView::MoveSelection(key); }
};

// The native F10 view under the page's interface. The page hands it the
// engine's areas on the connection thread under its lock: the titles or the
// text are copied there and posted to the view's own thread, the latest
// copy winning.
class F10Panel : public CF10View, public IF10Panel {
 public:
  CWnd* Window() override { return this; }
  void SetCatalog(const F10CatalogArea* area) override {
    std::vector<std::u16string> titles;
    if (area) {
      const int count = std::clamp(static_cast<int>(area->entryCount), 0, kF10CatalogRoom);
      for (int i = 0; i < count; ++i) titles.push_back(Wide(area->entries[i].title.get()));
    }
    {
      std::lock_guard<std::mutex> hold(copiesLock_);
      titles_ = std::move(titles);
      titlesWaiting_ = true;
    }
    if (m_hWnd) ::PostMessageW(m_hWnd, kApplyCopies, 0, 0);
  }
  void SetContent(const F10ItemArea* item) override {
    std::u16string text = Wide(item && item->content ? item->content.get() : nullptr);
    {
      std::lock_guard<std::mutex> hold(copiesLock_);
      text_ = std::move(text);
      textWaiting_ = true;
    }
    if (m_hWnd) ::PostMessageW(m_hWnd, kApplyCopies, 0, 0);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kApplyCopies) return CF10View::WindowProc(message, wParam, lParam);
    std::vector<std::u16string> titles;
    std::u16string text;
    bool newTitles, newText;
    {
      std::lock_guard<std::mutex> hold(copiesLock_);
      newTitles = std::exchange(titlesWaiting_, false);
      newText = std::exchange(textWaiting_, false);
      titles.swap(titles_);
      text.swap(text_);
    }
    if (newTitles) SetTitles(std::move(titles));
    if (newText) SetText(text);
    return 0;
  }

 private:
  static constexpr UINT kApplyCopies = WM_APP + 0x71;
  static std::u16string Wide(const char* utf8) {
    if (!utf8) return u"";
    WCHAR* wide = Utf8ToUtf16Alloc(utf8);
    std::u16string out = wide ? wide : u"";
    std::free(wide);
    return out;
  }

  std::mutex copiesLock_;
  std::vector<std::u16string> titles_;
  std::u16string text_;
  bool titlesWaiting_ = false;
  bool textWaiting_ = false;
};

// The short-term alert list of the monitoring boards under the page's
// interface. Its setters copy under the list's own lock and only
// invalidate, so the page may call them from a reply under its lock.
class AlertListPanel : public CSmsMarketView, public IAlertListPanel {
 public:
  CWnd* Window() override { return this; }
  int GetVisibleRows() override { return std::max(0, CSmsMarketView::GetVisibleRows()); }
  void ClearAlerts() override { CSmsMarketView::ClearAlerts(); }
  void SetAlertData(const AlertRecordArea* area) override { CSmsMarketView::SetAlertData(area); }
};

}  // namespace

StockPagePanels DefaultStockPagePanels() {
  StockPagePanels panels;
  panels.cycle = [] { return std::unique_ptr<ICycleResPanel>(new CycleResPanel); };
  panels.f10 = [] { return std::unique_ptr<IF10Panel>(new F10Panel); };
  panels.alerts = [] { return std::unique_ptr<IAlertListPanel>(new AlertListPanel); };
  return panels;
}
