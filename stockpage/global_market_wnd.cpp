#include "stockpage/global_market_wnd.h"

#include "foundation/draw_helpers.h"
#include "foundation/json_reader.h"
#include "foundation/text_codec.h"
#include "marketdata/world_markets.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr uint32_t kUpperLine = 0x728FB2;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

std::u16string FromUtf8(const char* text) {
  std::u16string out;
  if (!text) return out;
  WCHAR* wide = Utf8ToUtf16Alloc(text);
  if (!wide) return out;
  out = reinterpret_cast<const char16_t*>(wide);
  std::free(wide);
  return out;
}

bool Within(const std::u16string& label, const char16_t* whole) {
  return std::u16string(whole).find(label) != std::u16string::npos;
}

// The integer of the leading digits; 0 for none, clamped to 32 bits.
int32_t LeadingDigits(const char* text) {
  int64_t v = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(v);
}

// The leading numeric part of a text; 0 for none.
double LeadingNumber(const char* text) {
  const double v = std::strtod(text, nullptr);
  return std::isfinite(v) ? v : 0;
}

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

CGlobalMarketWnd::CGlobalMarketWnd() {
  markerFont_ = CreateUiFont(GetUiFontFace(), 12);
  titleFont_ = CreateUiFont(GetUiFontFace(), 14);
  map_.Load(u"res\\world_map.png");
  up_.Load(u"res\\world_up.png");
  down_.Load(u"res\\world_down.png");
  rise_.Load(u"res\\world_rise.png");
  fall_.Load(u"res\\world_fall.png");
  for (const world_markets::Market& m : world_markets::kMarkets)
    markers_.push_back(GlobalMarketEntry{m.id, RECT{m.left, m.top, m.right, m.bottom}, m.label, m.side, 1});
  riseLegend_ = RECT{world_markets::kRiseLegend[0], world_markets::kRiseLegend[1], world_markets::kRiseLegend[2],
                     world_markets::kRiseLegend[3]};
  fallLegend_ = RECT{world_markets::kFallLegend[0], world_markets::kFallLegend[1], world_markets::kFallLegend[2],
                     world_markets::kFallLegend[3]};
  std::strncpy(title_, "全球指数", sizeof title_ - 1);
}

CGlobalMarketWnd::~CGlobalMarketWnd() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    picture_.Free();
    rows_.clear();
    markers_.clear();
  }
  DeleteGdiObject(markerFont_);
  DeleteGdiObject(titleFont_);
}

void CGlobalMarketWnd::SetIndexData(const char* text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    JsonNode* root = nullptr;
    if (text && ParseJsonText(&root, text) == kJsonDone && root) {
      rows_.clear();
      int nameCol = -1, idCol = -1, priceCol = -1, percentCol = -1, changeCol = -1;
      const JsonNode* headLabel = FindJsonLabel(root, "head");
      const JsonNode* head = headLabel ? headLabel->firstChild : nullptr;
      if (head && head->type == kJsonArray) {
        int index = 0;
        for (const JsonNode* e = head->firstChild; e; e = e->next, ++index) {
          const JsonNode* l = e->type == kJsonObject ? FindJsonLabel(e, "label") : nullptr;
          const JsonNode* value = l ? l->firstChild : nullptr;
          if (!value || !value->text) continue;
          const std::u16string label = FromUtf8(value->text);
          if (Within(label, u"名称")) nameCol = index;
          else if (Within(label, u"市场ID")) idCol = index;
          else if (Within(label, u"当前价")) priceCol = index;
          else if (label.find(u"涨跌幅") != std::u16string::npos) percentCol = index;
          else if (Within(label, u"涨跌")) changeCol = index;
        }
      }
      const JsonNode* bodyLabel = FindJsonLabel(root, "body");
      const JsonNode* body = bodyLabel ? bodyLabel->firstChild : nullptr;
      if (body && body->type == kJsonArray) {
        for (const JsonNode* r = body->firstChild; r; r = r->next) {
          GlobalMarketRow row;
          std::string changeText;
          int cell = 0;
          for (const JsonNode* c = r->type == kJsonArray ? r->firstChild : nullptr; c; c = c->next, ++cell) {
            if (!c->text || c->firstChild) continue;
            if (cell == nameCol) row.name = FromUtf8(c->text);
            else if (cell == idCol) row.marketId = LeadingDigits(c->text);
            else if (cell == priceCol) row.price = FromUtf8(c->text);
            else if (cell == changeCol) {
              row.change = FromUtf8(c->text);
              changeText = c->text;
            } else if (cell == percentCol) {
              row.percent = FromUtf8(c->text) + u"%";
              row.percentValue = LeadingNumber(c->text);
            }
          }
          row.changeValue = LeadingNumber(changeText.c_str());
          const bool counts = (row.marketId != 31 || row.name == u"深证成指") &&
                              (row.marketId != 33 || row.name == u"纳斯达克");
          if (counts)
            for (GlobalMarketEntry& m : markers_)
              if (m.marketId == row.marketId) m.up = row.changeValue >= 0 ? 1 : 0;
          rows_.push_back(std::move(row));
        }
      }
    }
    FreeJsonTree(&root);
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
}

std::vector<GlobalMarketRow> CGlobalMarketWnd::Rows() const {
  std::lock_guard<std::mutex> hold(lock_);
  return rows_;
}

std::vector<GlobalMarketEntry> CGlobalMarketWnd::Markers() const {
  std::lock_guard<std::mutex> hold(lock_);
  return markers_;
}

int CGlobalMarketWnd::HoveredId() const {
  std::lock_guard<std::mutex> hold(lock_);
  return hovered_;
}

RECT CGlobalMarketWnd::MapRect() const {
  std::lock_guard<std::mutex> hold(lock_);
  return mapRect_;
}

RECT CGlobalMarketWnd::MarkerBox(int index) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || index >= static_cast<int>(markers_.size())) return RECT{};
  return MarkerBoxLocked(markers_[static_cast<size_t>(index)]);
}

int CGlobalMarketWnd::CellWidth() const {
  std::lock_guard<std::mutex> hold(lock_);
  return (mapRect_.right - mapRect_.left - 15) / 4;
}

RECT CGlobalMarketWnd::MarkerBoxLocked(const GlobalMarketEntry& m) const {
  const int left = Trunc(m.area.left * scaleX_);
  const int top = Trunc(mapRect_.top + m.area.top * scaleY_);
  return RECT{left, top, left + down_.GetWidth(), top + down_.GetHeight()};
}

void CGlobalMarketWnd::SizeChanged(int width, int height) {
  mapRect_ = RECT{1, 31, width - 1, height - 1};
  // Without the map picture the table's map size stands in for it.
  const int pictureWidth = map_.IsNull() ? world_markets::kMapWidth : map_.GetWidth();
  const int pictureHeight = map_.IsNull() ? world_markets::kMapHeight : map_.GetHeight();
  scaleX_ = static_cast<double>(mapRect_.right - mapRect_.left) / pictureWidth;
  scaleY_ = static_cast<double>(mapRect_.bottom - mapRect_.top) / pictureHeight;
}

void CGlobalMarketWnd::OnMouseMove(UINT flags, CPoint point) {
  bool hit = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!rows_.empty()) {
      for (const GlobalMarketEntry& m : markers_) {
        const RECT box = MarkerBoxLocked(m);
        if (point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom) {
          hovered_ = m.marketId;
          hit = true;
          break;
        }
      }
    }
  }
  if (hit) Invalidated();
  CPanelWnd::OnMouseMove(flags, point);
}

void CGlobalMarketWnd::DrawFrame(HDC dc) {
  const int w = picture_.Width();
  const int h = picture_.Height();
  const RECT whole{0, 0, w, h};
  DrawRectangle(dc, &whole, frameColor_, 0);
  const RECT inner{1, 1, w - 1, h - 1};
  FillRectColor(dc, &inner, frameColor_);
  if (!strip_.IsNull()) {
    strip_.StretchBlt(dc, 1, 2, w - 2, strip_.GetHeight());
  } else {
    const RECT strip{1, 2, w - 1, 30};
    FillRectColor(dc, &strip, stripColor_);
  }
  if (!titlePicture_.IsNull()) {
    titlePicture_.Draw(dc, 1, 1);
  } else {
    const std::u16string title = FromUtf8(title_);
    const RECT box{21, 1, w - 1, 29};
    DrawCellText(dc, box, reinterpret_cast<const WCHAR*>(title.c_str()), titleColor_, 0);
  }
}

void CGlobalMarketWnd::Draw(HDC dc) {
  const int w = picture_.Width();
  HGDIOBJ previousFont = nullptr;
  SelectGdiObjectSave(dc, titleFont_, &previousFont);
  SetBkMode(dc, TRANSPARENT);
  DrawFrame(dc);
  DrawLine(dc, 1, 29, w - 1, 29, kUpperLine, 0);
  DrawLine(dc, 1, 30, w - 1, 30, kWhite, 0);

  const double sx = scaleX_, sy = scaleY_;
  const int T = mapRect_.top;
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  if (!map_.IsNull()) map_.StretchBlt(dc, mapRect_);

  SelectGdiObject(dc, markerFont_);
  for (const GlobalMarketEntry& m : markers_) {
    const int X = Trunc(m.area.left * sx);
    const int Y = Trunc(T + m.area.top * sy);
    const int mw = m.area.right - m.area.left;
    const int mh = m.area.bottom - m.area.top;
    RECT box{};
    int align = 0;
    switch (m.side) {
      case 0: box = RECT{X, Trunc(T + m.area.top * sy - 16), 0, 0}; break;
      case 1: box = RECT{X, Trunc(mh + T + m.area.top * sy), 0, 0}; break;
      case 2: box = RECT{Trunc(m.area.left * sx - 100), Y, 0, 0}; align = 2; break;
      default: box = RECT{Trunc(mw + m.area.left * sx), Y, 0, 0}; break;
    }
    box.right = box.left + 100;
    box.bottom = box.top + 16;
    const std::u16string label = FromUtf8(m.label.c_str());
    DrawCellText(dc, box, reinterpret_cast<const WCHAR*>(label.c_str()), kBlack, align);
    const CImage& marker = m.up ? up_ : down_;
    if (!marker.IsNull()) marker.TransparentBlt(dc, X, Y, marker.GetWidth(), marker.GetHeight(), RGB(255, 255, 255));
  }

  if (hovered_ != -1) {
    const int mapWidth = mapRect_.right - mapRect_.left;
    const int f = (mapWidth - 15) / 4;
    int top = T + 1;
    for (const GlobalMarketRow& row : rows_) {
      if (row.marketId != hovered_) continue;
      const RECT line{0, top, mapWidth, top + 16};
      const RECT fill{line.left + 1, line.top, line.right - 1, line.bottom};
      FillRectColor(dc, &fill, kWhite);
      DrawLine(dc, fill.left, fill.bottom - 1, fill.right, fill.bottom - 1, kBlack, PS_DOT);
      const uint32_t colour = row.percentValue > 0 ? kRiseColor : row.percentValue < 0 ? kFallColor : kFlatColor;
      const std::u16string* values[4] = {nullptr, &row.price, &row.change, &row.percent};
      static const char16_t* const kCaptions[4] = {nullptr, u"最新指数", u"涨跌", u"涨跌幅"};
      for (int k = 0; k < 4; ++k) {
        const RECT cell{line.left + k * (f + 5), line.top, line.left + k * (f + 5) + f, line.bottom};
        if (k == 0) {
          DrawCellText(dc, cell, reinterpret_cast<const WCHAR*>(row.name.c_str()), kBlack, 0);
          DrawCellText(dc, cell, row.changeValue >= 0 ? u"▲" : u"▼", colour, 2);
        } else {
          DrawCellText(dc, cell, reinterpret_cast<const WCHAR*>(kCaptions[k]), kBlack, 0);
          DrawCellText(dc, cell, reinterpret_cast<const WCHAR*>(values[k]->c_str()), colour, 2);
        }
      }
      top = line.bottom;
    }
  }

  SelectGdiObject(dc, titleFont_);
  const int riseHeight = rise_.IsNull() ? 0 : rise_.GetHeight();
  int offset = Trunc(((riseLegend_.bottom - riseLegend_.top) * sy - riseHeight) / 2 + riseLegend_.top * sy);
  if (offset <= 0) offset = 0;
  const RECT* legends[2] = {&riseLegend_, &fallLegend_};
  const CImage* pictures[2] = {&rise_, &fall_};
  const char16_t* texts[2] = {u"涨", u"跌"};
  for (int k = 0; k < 2; ++k) {
    const RECT& legend = *legends[k];
    const int x = Trunc(legend.left * sx);
    if (!pictures[k]->IsNull()) pictures[k]->BitBlt(dc, x, T + offset);
    const RECT box{x, Trunc(T + legend.top * sy), x + 30, Trunc(T + legend.bottom * sy)};
    DrawCellText(dc, box, reinterpret_cast<const WCHAR*>(texts[k]), kBlack, 2);
  }
  SelectGdiObject(dc, previousFont);
}
