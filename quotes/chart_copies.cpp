#include "quotes/chart_copies.h"

#include <algorithm>
#include <cstring>

#include "marketdata/bar_decoders.h"

namespace {

int Clamp(int value, int room) { return std::clamp(value, 0, room); }

}  // namespace

void CopyMinuteAreaUsed(MinuteArea* to, const MinuteArea* from) {
  if (!to || !from || to == from) return;
  to->key = from->key;
  to->previousClose = from->previousClose;
  to->headA = from->headA;
  to->headB = from->headB;
  to->startIndex = from->startIndex;
  to->pointCount = from->pointCount;
  to->fieldCount = from->fieldCount;
  std::memcpy(to->fieldIds, from->fieldIds, sizeof to->fieldIds);
  const int points = Clamp(from->pointsHeld, kMinutePoints);
  std::memcpy(to->points, from->points, sizeof(MinutePoint) * static_cast<size_t>(points));
  if (points < kMinutePoints)
    std::memset(&to->points[points], 0, sizeof(MinutePoint) * static_cast<size_t>(kMinutePoints - points));
  to->pointsHeld = points;
  const int flows = Clamp(from->flowsHeld, kMinutePoints);
  std::memcpy(to->flows, from->flows, sizeof(MinuteFlowRecord) * static_cast<size_t>(flows));
  to->flowsHeld = flows;
  to->flowHead = from->flowHead;
}

void CopyKLineAreaUsed(KLineArea* to, const KLineArea* from) {
  if (!to || !from || to == from) return;
  to->key = from->key;
  to->period = from->period;
  to->barCount = from->barCount;
  to->replyBarCount = from->replyBarCount;
  const int end = Clamp(from->end, kKLineBarRoom);
  std::memcpy(to->bars, from->bars, sizeof(DayBar) * static_cast<size_t>(end));
  to->fieldCount = from->fieldCount;
  std::memcpy(to->fieldIds, from->fieldIds, sizeof to->fieldIds);
  to->groupCount = from->groupCount;
  std::memcpy(to->groups, from->groups, sizeof to->groups);
  to->end = end;
  to->lookBackCount = from->lookBackCount;
  to->first = Clamp(from->first, end);
  const int records = std::min(end, kSupplementRoom);
  std::memcpy(to->level2Records, from->level2Records, sizeof(Level2BarRecord) * static_cast<size_t>(records));
  std::memcpy(to->level2Values, from->level2Values, sizeof to->level2Values);
  to->level2Count = Clamp(from->level2Count, kSupplementRoom);
  std::memcpy(to->supplementRecords, from->supplementRecords,
              sizeof(BarSupplementRecord) * static_cast<size_t>(records));
  std::memcpy(to->supplementValues, from->supplementValues, sizeof to->supplementValues);
  to->supplementCount = Clamp(from->supplementCount, kSupplementRoom);
  to->rangeFlag = from->rangeFlag;
  to->backwardStart = from->backwardStart;
}

void MergeMinuteReply(MinuteArea* to, const MinuteArea* from, int mode) {
  if (!to || !from || to == from) return;
  if (mode == 1) {
    CopyMinuteAreaUsed(to, from);
    return;
  }
  if (to->key.code[0] == 0) return;
  const int start = Clamp(from->startIndex, kMinutePoints);
  const int count = Clamp(from->pointCount, kMinutePoints - start);
  const int held = Clamp(to->pointsHeld, kMinutePoints);
  if (held < start) {
    MinutePoint carried{};
    if (held > 0) {
      carried = to->points[held - 1];
      carried.volume = 0;
      carried.amount = 0;
    } else {
      carried.price = to->previousClose;
      carried.average = to->previousClose;
    }
    for (int i = held; i < start; ++i) to->points[i] = carried;
  }
  std::memcpy(&to->points[start], &from->points[start], sizeof(MinutePoint) * static_cast<size_t>(count));
  to->headA = from->headA;
  to->headB = from->headB;
  to->startIndex = static_cast<int16_t>(start);
  to->pointCount = static_cast<int16_t>(count);
  to->pointsHeld = start + count;
}

void MergeLatestBarsReply(KLineArea* to, const KLineArea* from, int mode, int capacity) {
  if (!to || !from || to == from) return;
  if (mode == 1) {
    CopyKLineAreaUsed(to, from);
    return;
  }
  if (to->key.code[0] == 0) return;
  const int end = Clamp(from->end, kKLineBarRoom);
  const int n = Clamp(from->replyBarCount, end);
  to->replyBarCount = n;
  if (n == 0) return;
  const DayBar* incoming = from->bars + (end - n);
  const int first = Clamp(to->first, kKLineBarRoom);
  const int held = Clamp(to->barCount, kKLineBarRoom - first);
  const bool replaceOpen = held > 0 && to->bars[first + held - 1].time == incoming[0].time;
  to->barCount = SlideWindow(to->bars, kKLineBarRoom, first, held, capacity, incoming, n, replaceOpen);
  to->first = first;
  to->end = first + to->barCount;
}
