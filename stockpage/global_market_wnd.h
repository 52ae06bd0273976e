// CGlobalMarketWnd: the world indexes on a map. Under a 28-pixel title
// strip the map picture fills the panel; a marker at each market shows the
// up or the down picture by the sign of its index's change, and the mouse
// over a marker lists that market's indexes with price, change and change
// percentage.
//
// The data is the "PCGlobalIndex" reply, handed over whole to SetIndexData
// by the native home page: {"head":[{"label":..},..],"body":[[cells],..]};
// the head's labels name the columns. SetIndexData runs on the HTTP
// request's thread: it takes only the panel's lock (also held by sizing,
// painting and the hover test on the UI thread) and invalidates, never
// waiting for the UI thread.
//
// The markers, their labels and the legend come from the shared market
// table (marketdata/world_markets.h); a row without a market-id column has
// market id -1 and matches no marker.
#pragma once

#include "platform/mfc/afx.h"
#include "stockpage/panel_window.h"

#include <cstdint>
#include <string>
#include <vector>

// One row of a reply.
struct GlobalMarketRow {
  int32_t marketId = -1;
  std::u16string name;
  std::u16string price;
  std::u16string change;
  std::u16string percent;   // with "%" appended when the column was there
  double changeValue = 0;   // leading number of the change text
  double percentValue = 0;  // leading number of the percentage text
};

// One marker of the map.
struct GlobalMarketEntry {
  int32_t marketId;
  RECT area;            // on the map picture
  std::string label;    // UTF-8
  int side;             // 0 above, 1 below, 2 left, 3 right of the marker
  uint8_t up;           // set: rose or stayed; clear: fell
};

class CGlobalMarketWnd : public CPanelWnd {
 public:
  static constexpr uint32_t kTitleColor = 0xECF4FF;
  static constexpr uint32_t kStripColor = 0x2E4C86;
  static constexpr uint32_t kFrameColor = 0x586578;
  static constexpr uint32_t kRiseColor = 0x9C0D21;
  static constexpr uint32_t kFallColor = 0x2F8E5F;
  static constexpr uint32_t kFlatColor = 0x333333;

  CGlobalMarketWnd();
  ~CGlobalMarketWnd() override;

  // Replaces the rows and updates the markers' up flags (any thread). A
  // text that is not JSON changes nothing. Always invalidates.
  void SetIndexData(const char* text);

  // Read under the lock, for the home page and tests.
  std::vector<GlobalMarketRow> Rows() const;
  std::vector<GlobalMarketEntry> Markers() const;
  int HoveredId() const;
  RECT MapRect() const;
  // The marker's hover box on the client area (scaled position, down
  // picture's size).
  RECT MarkerBox(int index) const;
  // The hover cell width: (map width - 15) / 4.
  int CellWidth() const;

 protected:
  virtual void Draw(HDC dc);
  void DrawFrame(HDC dc);
  void Render(HDC dc) override { Draw(dc); }
  void SizeChanged(int width, int height) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  RECT MarkerBoxLocked(const GlobalMarketEntry& m) const;

  HFONT markerFont_ = nullptr;
  HFONT titleFont_ = nullptr;
  CImage map_, up_, down_, strip_, titlePicture_, rise_, fall_;
  // Guarded by lock_.
  RECT mapRect_{};
  double scaleX_ = 1, scaleY_ = 1;
  std::vector<GlobalMarketEntry> markers_;
  std::vector<GlobalMarketRow> rows_;
  int hovered_ = -1;
  char title_[128] = {};
  uint32_t titleColor_ = kTitleColor, stripColor_ = kStripColor, frameColor_ = kFrameColor;
  RECT riseLegend_{}, fallLegend_{};
};
