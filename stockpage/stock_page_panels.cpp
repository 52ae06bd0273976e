#include "stockpage/stock_page_panels.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "marketdata/f10_alert_decoders.h"
#include "monitor/sms_market_view.h"

namespace {

// A black window with the panel's name in grey.
class PlaceholderPanel : public CWnd {
 public:
  explicit PlaceholderPanel(const char16_t* name) : name_(name) {}

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(128, 128, 128));
    dc.DrawText(name_, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

 private:
  std::u16string name_;
};

class PlaceholderCycleRes : public PlaceholderPanel, public ICycleResPanel {
 public:
  PlaceholderCycleRes() : PlaceholderPanel(u"周期共振") {}
  CWnd* Window() override { return this; }
  void SetEngine(QuoteEngine*) override {}
  void ShowStock(const StockKey&) override {}
  void Clear() override {}
  void MoveSelection(UINT) override {}
};

class PlaceholderF10 : public PlaceholderPanel, public IF10Panel {
 public:
  PlaceholderF10() : PlaceholderPanel(u"F10") {}
  CWnd* Window() override { return this; }
  void SetCatalog(const F10CatalogArea*) override {}
  void SetContent(const F10ItemArea*) override {}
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
  panels.cycle = [] { return std::unique_ptr<ICycleResPanel>(new PlaceholderCycleRes); };
  panels.f10 = [] { return std::unique_ptr<IF10Panel>(new PlaceholderF10); };
  panels.alerts = [] { return std::unique_ptr<IAlertListPanel>(new AlertListPanel); };
  return panels;
}
