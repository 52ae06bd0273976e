// The drawn-text log tests read: every painted line of text with its
// extent and cell, carried along by blits and forgotten when what it shows
// is painted over.
#include "platform/gdi/drawn_text_log.h"
#include "platform/gdi/gdi_internal.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

struct Kept {
  const QImage* surface;
  QString text;
  QRect rect;
  QRect cell;
  bool whole;
  // The part of rect its pixels reached: an extent taller than its window
  // (a strip's text with the font's leading) is cut by the window's clip,
  // and a repaint of the window covers all the text showed.
  QRegion shown;
};

std::atomic<bool> g_logging{false};

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Kept>& Log() {
  static std::vector<Kept> log;
  return log;
}

// Drops the texts of the surface painted over: those whose shown part lies
// wholly inside area. Called with the lock held.
void ForgetUnder(const QImage* surface, const QRegion& area) {
  auto& log = Log();
  log.erase(std::remove_if(log.begin(), log.end(),
                           [&](const Kept& k) {
                             return k.surface == surface && area.intersects(k.rect) &&
                                    k.shown.subtracted(area).isEmpty();
                           }),
            log.end());
}

void Keep(Kept k) {
  auto& log = Log();
  log.erase(std::remove_if(log.begin(), log.end(),
                           [&](const Kept& o) { return o.surface == k.surface && o.rect == k.rect && o.text == k.text; }),
            log.end());
  log.push_back(std::move(k));
}

RECT ToRect(const QRect& r, QPoint origin) {
  return RECT{r.left() - origin.x(), r.top() - origin.y(), r.right() + 1 - origin.x(), r.bottom() + 1 - origin.y()};
}

}  // namespace

void LogDrawnText(HDC hdc, const QString& text, const QRect& rect, const QRect& cell, bool shortened) {
  if (!g_logging.load(std::memory_order_relaxed) || !hdc->image || text.isEmpty()) return;
  const QRegion& clip = hdc->Clip();
  const bool whole = !shortened && cell.contains(rect) && QRegion(rect).subtracted(clip).isEmpty();
  const QRegion shown = clip.intersected(QRegion(rect.intersected(hdc->image->rect())));
  std::lock_guard<std::mutex> hold(LogLock());
  Keep(Kept{hdc->image, text, rect, cell, whole, shown});
}

void LogCopiedTexts(HDC dst, const QRect& target, HDC src, const QRect& source) {
  if (!g_logging.load(std::memory_order_relaxed) || !dst->image || !src || !src->image) return;
  const QRegion painted = dst->Clip().intersected(QRegion(target));
  const QPoint shift = target.topLeft() - source.topLeft();
  std::lock_guard<std::mutex> hold(LogLock());
  std::vector<Kept> copied;
  for (const Kept& k : Log()) {
    if (k.surface != src->image || !k.rect.intersects(source)) continue;
    const QRect moved = k.rect.translated(shift);
    if (!painted.intersects(moved)) continue;
    const bool whole = k.whole && source.contains(k.rect) && QRegion(moved).subtracted(painted).isEmpty();
    const QRegion shown = k.shown.intersected(QRegion(source)).translated(shift).intersected(painted);
    copied.push_back(Kept{dst->image, k.text, moved, k.cell.translated(shift).intersected(target), whole, shown});
  }
  if (dst->image != src->image) ForgetUnder(dst->image, painted);
  for (Kept& k : copied) Keep(std::move(k));
}

void LogPaintedOver(HDC hdc, const QRect& area) {
  if (!g_logging.load(std::memory_order_relaxed) || !hdc->image) return;
  const QRegion painted = hdc->Clip().intersected(QRegion(area));
  std::lock_guard<std::mutex> hold(LogLock());
  ForgetUnder(hdc->image, painted);
}

void ForgetDrawnTexts(const QImage* surface) {
  if (!g_logging.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> hold(LogLock());
  auto& log = Log();
  log.erase(std::remove_if(log.begin(), log.end(), [&](const Kept& k) { return k.surface == surface; }), log.end());
}

DrawnTextLog::DrawnTextLog() {
  Clear();
  g_logging.store(true);
}

DrawnTextLog::~DrawnTextLog() {
  g_logging.store(false);
  Clear();
}

void DrawnTextLog::Clear() {
  std::lock_guard<std::mutex> hold(LogLock());
  Log().clear();
}

std::vector<DrawnText> DrawnTextLog::InWindow(HWND hwnd) const {
  std::vector<DrawnText> out;
  HDC dc = GetDC(hwnd);
  if (!dc) return out;
  RECT client{};
  GetClientRect(hwnd, &client);
  const QPoint origin = dc->deviceOrigin;
  const QImage* surface = dc->image;
  const QRect area(origin, QSize(client.right - client.left, client.bottom - client.top));
  ReleaseDC(hwnd, dc);
  std::lock_guard<std::mutex> hold(LogLock());
  for (const Kept& k : Log()) {
    if (k.surface != surface || !area.intersects(k.rect)) continue;
    out.push_back(DrawnText{k.text.toStdU16String(), ToRect(k.rect, origin), ToRect(k.cell, origin),
                            k.whole && area.contains(k.rect)});
  }
  return out;
}

std::vector<DrawnText> DrawnTextLog::OnPicture(HDC dc) const {
  std::vector<DrawnText> out;
  if (!IsValidDc(dc) || !dc->image) return out;
  const QPoint origin = dc->Offset();
  const QRect picture = dc->image->rect();
  std::lock_guard<std::mutex> hold(LogLock());
  for (const Kept& k : Log()) {
    if (k.surface != dc->image) continue;
    out.push_back(DrawnText{k.text.toStdU16String(), ToRect(k.rect, origin), ToRect(k.cell, origin),
                            k.whole && picture.contains(k.rect)});
  }
  return out;
}
