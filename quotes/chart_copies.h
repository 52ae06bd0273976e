// Copies of the engine's minute-data and K-line areas for windows that draw
// charts of their own.
//
// Several windows share an engine slot (the pop-up quote, the multi-stock
// view's ninth cell and the cycle view's month bars all use slot 8), so a
// window copies its slot's area in the reply callback, before the
// connection thread decodes another reply, and binds its charts to the copy.
// Only the used part is copied: the header fields, the points or bars in use
// (counts clamped to the area's room) and, for bars, the supplements in use.
#pragma once

#include "marketdata/day_bar.h"
#include "marketdata/minute_decoders.h"

void CopyMinuteAreaUsed(MinuteArea* to, const MinuteArea* from);
void CopyKLineAreaUsed(KLineArea* to, const KLineArea* from);

// A reply to the window's own request, just decoded into the shared area,
// brought into the window's copy. A complete reply (mode 1) is copied
// whole. An update was decoded on top of whatever the area held (maybe
// another window's stock), so only what the update itself carried is taken:
// for minute data the points from its start index on (a gap before them is
// filled with the copy's last point carried forward); for bars its bars,
// the first replacing the copy's last bar when it has the same time, the
// rest appended and the oldest dropped beyond `capacity` bars. An update
// before any complete reply (the copy has no stock) is ignored.
void MergeMinuteReply(MinuteArea* to, const MinuteArea* from, int mode);
void MergeLatestBarsReply(KLineArea* to, const KLineArea* from, int mode, int capacity);
