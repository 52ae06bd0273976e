// A window's copy of a shared slot: complete replies are copied whole, and
// updates (decoded over whatever the slot held, maybe another stock) bring
// only what they carried into the copy.
#include "quotes/chart_copies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace chart_copies_test {

namespace {

void SetCode(StockKey* key, const char* code) { std::memcpy(key->code, code, 7); }

DayBar Bar(uint32_t time, float close) {
  DayBar b{};
  b.time = time;
  b.close = close;
  return b;
}

// A slot that last held `code`, with bars of the given times, of which the
// last `fresh` came with the latest reply.
std::unique_ptr<KLineArea> Slot(const char* code, std::initializer_list<uint32_t> times, int fresh, float close) {
  auto a = std::make_unique<KLineArea>();
  SetCode(&a->key, code);
  for (uint32_t t : times) a->bars[a->barCount++] = Bar(t, close);
  a->end = a->barCount;
  a->replyBarCount = fresh;
  return a;
}

TEST(SharedSlotMerge, BarUpdatesTakeOnlyTheirOwnBars) {
  const struct {
    const char* what;
    std::initializer_list<uint32_t> copy;  // the window's bars before
    std::initializer_list<uint32_t> slot;  // the slot after the update (another stock's bars before it)
    int fresh;
    int capacity;
    std::vector<uint32_t> after;
  } cases[] = {
      {"same time replaces the open bar", {1, 2, 3}, {7, 8, 9, 3}, 1, 10, {1, 2, 3}},
      {"a newer bar is appended", {1, 2, 3}, {7, 8, 9, 4}, 1, 10, {1, 2, 3, 4}},
      {"replace and append", {1, 2, 3}, {7, 8, 3, 4}, 2, 10, {1, 2, 3, 4}},
      {"the oldest drops beyond the capacity", {1, 2, 3}, {7, 8, 4, 5}, 2, 3, {3, 4, 5}},
      {"no bars carried", {1, 2, 3}, {7, 8, 9}, 0, 10, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto copy = Slot("600000", c.copy, 0, 1.0f);
    auto slot = Slot("600036", c.slot, c.fresh, 2.0f);
    MergeLatestBarsReply(copy.get(), slot.get(), 2, c.capacity);
    EXPECT_STREQ(copy->key.code, "600000") << c.what;
    ASSERT_EQ(copy->barCount, static_cast<int>(c.after.size())) << c.what;
    EXPECT_EQ(copy->end, copy->first + copy->barCount) << c.what;
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(copy->bars[i].time, c.after[i]) << c.what << " " << i;
    // Bars of the other stock never come in: only the carried ones are new.
    int taken = 0;
    for (int i = 0; i < copy->barCount; ++i) taken += copy->bars[i].close == 2.0f;
    EXPECT_EQ(taken, c.fresh) << c.what;
  }
  // A complete reply is copied whole; an update before any is ignored.
  auto empty = std::make_unique<KLineArea>();
  auto slot = Slot("600036", {7, 8, 9}, 1, 2.0f);
  MergeLatestBarsReply(empty.get(), slot.get(), 2, 10);
  EXPECT_EQ(empty->barCount, 0);
  MergeLatestBarsReply(empty.get(), slot.get(), 1, 10);
  EXPECT_STREQ(empty->key.code, "600036");
  EXPECT_EQ(empty->barCount, 3);
}

TEST(SharedSlotMerge, MinuteUpdatesTakeTheirPointsAndFillTheGap) {
  auto copy = std::make_unique<MinuteArea>();
  SetCode(&copy->key, "600000");
  copy->previousClose = 7.0f;
  for (int i = 0; i < 5; ++i) copy->points[i].price = 7.0f + i * 0.01f, copy->points[i].volume = 100;
  copy->pointsHeld = 5;

  // The slot holds another stock's day; the update carried minutes 8 and 9.
  auto slot = std::make_unique<MinuteArea>();
  SetCode(&slot->key, "600036");
  for (int i = 0; i < 10; ++i) slot->points[i].price = 32.0f, slot->points[i].volume = 9;
  slot->points[8].price = 7.2f;
  slot->points[9].price = 7.3f;
  slot->startIndex = 8;
  slot->pointCount = 2;
  slot->pointsHeld = 10;
  MergeMinuteReply(copy.get(), slot.get(), 2);

  EXPECT_STREQ(copy->key.code, "600000");
  EXPECT_EQ(copy->pointsHeld, 10);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(copy->points[i].price, 7.0f + i * 0.01f) << i;
  for (int i = 5; i < 8; ++i) {  // carried forward, no volume
    EXPECT_FLOAT_EQ(copy->points[i].price, 7.04f) << i;
    EXPECT_EQ(copy->points[i].volume, 0) << i;
  }
  EXPECT_FLOAT_EQ(copy->points[8].price, 7.2f);
  EXPECT_FLOAT_EQ(copy->points[9].price, 7.3f);

  // Hostile counts stay inside the copy.
  slot->startIndex = 30000;
  slot->pointCount = 30000;
  MergeMinuteReply(copy.get(), slot.get(), 2);
  EXPECT_LE(copy->pointsHeld, kMinutePoints);
  slot->startIndex = -5;
  slot->pointCount = -5;
  MergeMinuteReply(copy.get(), slot.get(), 2);
  EXPECT_EQ(copy->pointsHeld, 0);
}

}  // namespace

}  // namespace chart_copies_test
