// Replies against a UI thread that keeps building and cancelling: a reply is
// decoded with the parameters its own request was sent with, not with
// whatever a newer request left in the shared slot; a cancelled request gets
// no further callback; WaitForQuoteCallbacks waits out a callback running on
// the connection's thread. The two-thread cases are the ThreadSanitizer
// build's; the plain build checks their outcome.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "platform/kernel/kernel_thread.h"
#include "marketdata/request_builders.h"
#include "tools/simbroker/bar_replies.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/wire_encoders.h"

namespace quote_callbacks_test {

using namespace engine_test;

namespace {

const std::vector<int> kBarIds = {1, 2, 3, 4, 5, 6, 7, 8};

// n day bars from 2024-03-01 on, closes 10.00 + i cents.
std::vector<simbroker::WireBar> DayBars(int n, int from = 0) {
  std::vector<simbroker::WireBar> bars;
  for (int i = from; i < from + n; ++i) {
    simbroker::WireBar b;
    b.time = simbroker::PackDateTime(2024, 3 + i / 28, 1 + i % 28, 0, 0);
    b.open = b.high = b.low = b.close = 1000 + i;
    b.amount = 1000 + i;
    b.volume = 100 + i;
    bars.push_back(b);
  }
  return bars;
}

class QuoteDispatchSentParams : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    MakeReady();
  }
  void Deliver(int mode, int handle, const Bytes& body) {
    const Bytes packet = simbroker::ReplyPacket(2, mode, 49, handle, body, false);
    DispatchQuoteReply(engine, packet.data(), static_cast<int>(packet.size()));
  }
  // A day-bar request of slot 0 for `bars` bars, answered with that many.
  int LoadedDayBars(int bars) {
    const int handle = RequestLatestBars(engine, nullptr, nullptr, 33, "600000", 1, -1, 0, bars, 0, 1, 0);
    Deliver(1, handle, simbroker::LatestBarsBody({"600000", "浦发银行", 2, 1, 2}, 33, kBarIds, DayBars(bars), {}));
    return handle;
  }
};

// The slot is rewritten by a newer request of another window (more bars);
// pushes to the older request keep its own window of bars.
TEST_F(QuoteDispatchSentParams, APushKeepsTheWindowItsRequestAskedFor) {
  const int older = LoadedDayBars(5);
  ASSERT_EQ(engine->chartAreas[0]->barCount, 5);
  const int newer = RequestLatestBars(engine, nullptr, nullptr, 33, "600036", 1, -1, 0, 300, 0, 1, 0);
  ASSERT_NE(newer, 0);
  ASSERT_EQ(engine->latestBarsParams[0].barCount, 300);
  Deliver(2, older, simbroker::BarsUpdateBody(33, kBarIds, 0, DayBars(2, 5)));
  EXPECT_EQ(engine->chartAreas[0]->barCount, 5);
  EXPECT_FLOAT_EQ(engine->chartAreas[0]->bars[engine->chartAreas[0]->end - 1].close, 10.06f);
  // The entry's copy is what was sent, whatever the slot holds now.
  const auto* sent = SentParams<LatestBarsParams>(FindPendingRequest(engine->pending, older));
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->barCount, 5);
  EXPECT_STREQ(sent->stock.code, "600000");
  // A copy of another record's size is refused, not read past.
  EXPECT_EQ(SentParams<TickParams>(FindPendingRequest(engine->pending, older)), nullptr);
}

// The UI thread keeps building bigger requests in the slot while the
// connection's thread decodes pushes to the first one.
TEST_F(QuoteDispatchSentParams, PushesDecodeWhileTheSlotIsRebuiltOnAnotherThread) {
  const int older = LoadedDayBars(5);
  std::atomic<bool> stop{false};
  std::atomic<int> builds{0};
  std::thread ui([&] {
    while (!stop) {
      const int handle = RequestLatestBars(engine, nullptr, nullptr, 33, "600036", 1, -1, 0, 100 + builds % 200, 0, 1, 0);
      CancelQuoteRequest(engine, handle);
      ++builds;
    }
  });
  int widest = 0;
  ASSERT_TRUE(SpinUntil([&] { return builds > 0; }));
  for (int i = 0; i < 2000; ++i) {
    Deliver(2, older, simbroker::BarsUpdateBody(33, kBarIds, 0, DayBars(1, 5 + i)));
    if (engine->chartAreas[0]->barCount > widest) widest = engine->chartAreas[0]->barCount;
    if (i % 100 == 0) fake.TakeSent();
  }
  stop = true;
  ui.join();
  EXPECT_EQ(widest, 5);
  EXPECT_GT(builds.load(), 0);
}

// The same with tick requests: a new request of the slot no longer marks
// the area on the building thread while a push to the older request fills
// it; the mark (-1, nothing decoded yet) is set before the new request's
// own first reply.
TEST_F(QuoteDispatchSentParams, TickPushesDecodeWhileTheSlotIsRebuiltOnAnotherThread) {
  simbroker::SimStock stock{};
  stock.code = "600036";
  stock.decimals = 2;
  const int older = RequestTicks(engine, nullptr, nullptr, 38, "600036", 1, 0, 50, 1, 1, 0);
  ASSERT_NE(older, 0);
  auto deliver = [&](int handle, int mode, int position) {
    const Bytes body = simbroker::TickBody(false, mode == 1, stock, 1000, position, {{100000, 5, 93000, 1, 'B'}});
    const Bytes packet = simbroker::ReplyPacket(2, mode, 38, handle, body, false);
    DispatchQuoteReply(engine, packet.data(), static_cast<int>(packet.size()));
  };
  deliver(older, 1, 1);
  std::atomic<bool> stop{false};
  std::atomic<int> builds{0};
  std::thread ui([&] {
    while (!stop) {
      const int handle = RequestTicks(engine, nullptr, nullptr, 38, "600000", 1, 0, 50, 1, 1, 0);
      CancelQuoteRequest(engine, handle);
      ++builds;
    }
  });
  ASSERT_TRUE(SpinUntil([&] { return builds > 0; }));
  int lost = 0;
  for (int i = 0; i < 2000; ++i) {
    deliver(older, 2, 2 + i);
    lost += engine->tickAreas[0]->replyPosition != 2 + i;
    if (i % 100 == 0) fake.TakeSent();
  }
  stop = true;
  ui.join();
  EXPECT_EQ(lost, 0) << "every push keeps the position it decoded";
  // A new request's first reply sees the mark until its decoder sets the position.
  const int newer = RequestTicks(engine, nullptr, nullptr, 38, "600000", 1, 0, 50, 1, 1, 0);
  EXPECT_EQ(engine->tickAreas[0]->replyPosition, 2001) << "the building thread leaves the area alone";
  const Bytes minute = simbroker::ReplyPacket(2, 1, 48, newer, Bytes{0, 0}, false);
  DispatchQuoteReply(engine, minute.data(), static_cast<int>(minute.size()));
  EXPECT_EQ(engine->tickAreas[0]->replyPosition, -1) << "a reply of another kind decodes nothing";
}

// --- Callbacks ---

QuoteEngine* gEngine = nullptr;

// Cancels the request while its reply is being decoded: the cancel of a UI
// thread landing between the lookup and the callback.
void CancellingDecoder(QuoteEngine*, PendingRequest* entry, ReplyReader*, int, int) {
  CancelQuoteRequest(gEngine, entry->sequence);
}

struct Listener {
  std::atomic<int> calls{0};
  std::atomic<bool> closed{false};   // set once the window went away
  std::atomic<int> late{0};          // calls that began after that
  int lastSequence = 0;              // written by the callback, read by its window
  std::atomic<bool> waitInside{false};
  std::atomic<bool> returnedInside{false};
};

void Listen(void* owner, PendingRequest* entry) {
  auto* listener = static_cast<Listener*>(owner);
  if (listener->closed) ++listener->late;
  listener->lastSequence = entry->sequence;
  if (listener->waitInside) {
    // A window that tears itself down from its own callback.
    WaitForQuoteCallbacks(gEngine, owner);
    listener->returnedInside = true;
  }
  ++listener->calls;
}

class QuoteDispatchCallbacks : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gEngine = engine;
    MakeReady();
  }
  void TearDown() override {
    gEngine = nullptr;
    EngineFixture::TearDown();
  }
  void Deliver(int handle) {
    const Bytes packet = simbroker::ReplyPacket(2, 2, 33, handle, Bytes(), false);
    DispatchQuoteReply(engine, packet.data(), static_cast<int>(packet.size()));
  }
};

TEST_F(QuoteDispatchCallbacks, ACancelDuringTheReplyStopsItsCallback) {
  Listener listener;
  const int handle = RequestStockFields(engine, Listen, &listener, "600000", 1, 0, 1, 0);
  Deliver(handle);
  EXPECT_EQ(listener.calls, 1);
  const ReplyDecoder previous = SetReplyDecoderForTesting(2, 33, CancellingDecoder);
  Deliver(handle);
  SetReplyDecoderForTesting(2, 33, previous);
  EXPECT_EQ(listener.calls, 1);
  // Cancelled and gone: later pushes reach nobody.
  Deliver(handle);
  EXPECT_EQ(listener.calls, 1);
}

// A callback runs marked as work the UI thread may be waiting for, so the
// window layer catches one that waits for the UI thread in turn; the mark
// ends with the callback.
TEST_F(QuoteDispatchCallbacks, ACallbackRunsMarkedAsWorkTheUiMayWaitFor) {
  struct Seen {
    const char* work = nullptr;
  } seen;
  const int handle = RequestStockFields(
      engine, [](void* owner, PendingRequest*) { static_cast<Seen*>(owner)->work = UiMayWaitHere::Work(); }, &seen,
      "600000", 1, 0, 1, 0);
  ASSERT_EQ(UiMayWaitHere::Work(), nullptr);
  Deliver(handle);
  ASSERT_NE(seen.work, nullptr);
  EXPECT_STREQ(seen.work, "a quote reply callback");
  EXPECT_EQ(UiMayWaitHere::Work(), nullptr);
}

TEST_F(QuoteDispatchCallbacks, AWaitFromTheOwnersOwnCallbackReturns) {
  Listener listener;
  listener.waitInside = true;
  const int handle = RequestStockFields(engine, Listen, &listener, "600000", 1, 0, 1, 0);
  Deliver(handle);
  EXPECT_TRUE(listener.returnedInside);
  EXPECT_EQ(listener.calls, 1);
}

// A window is shown and destroyed over and over while the connection's
// thread pushes to whichever request is current: after cancel and wait no
// callback of the window runs, and the window reads what its callback wrote
// without a race.
TEST_F(QuoteDispatchCallbacks, DestroyWhileRepliesFlow) {
  std::atomic<int> current{0};
  std::atomic<bool> stop{false};
  std::thread connection([&] {
    while (!stop) {
      const int handle = current.load();
      if (handle) Deliver(handle);
      else std::this_thread::yield();
    }
  });
  std::vector<std::unique_ptr<Listener>> closed;
  for (int round = 0; round < 200; ++round) {
    auto listener = std::make_unique<Listener>();
    const int handle = RequestStockFields(engine, Listen, listener.get(), "600000", 1, 0, 1, 0);
    current = handle;
    ASSERT_TRUE(SpinUntil([&] { return listener->calls > 0; })) << "round " << round;
    CancelQuoteRequest(engine, handle);
    WaitForQuoteCallbacks(engine, listener.get());
    listener->closed = true;
    EXPECT_EQ(listener->lastSequence, handle);
    closed.push_back(std::move(listener));
    if (round % 20 == 0) fake.TakeSent();
  }
  stop = true;
  connection.join();
  int late = 0;
  for (const auto& listener : closed) late += listener->late;
  EXPECT_EQ(late, 0);
}

// A callback of the window is under way on the connection's thread when the
// window cancels: the wait returns only after that callback has finished.
TEST_F(QuoteDispatchCallbacks, TheWaitOutlastsACallbackUnderWay) {
  struct Blocking {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
  } blocking;
  const int handle = RequestStockFields(
      engine,
      [](void* owner, PendingRequest*) {
        auto* b = static_cast<Blocking*>(owner);
        b->entered = true;
        while (!b->release) std::this_thread::yield();
        b->finished = true;
      },
      &blocking, "600000", 1, 0, 1, 0);
  std::thread connection([&] { Deliver(handle); });
  ASSERT_TRUE(SpinUntil([&] { return blocking.entered.load(); }));
  CancelQuoteRequest(engine, handle);
  std::atomic<bool> waiting{false};
  bool finishedAtReturn = false;
  std::thread window([&] {
    waiting = true;
    WaitForQuoteCallbacks(engine, &blocking);
    finishedAtReturn = blocking.finished;
  });
  ASSERT_TRUE(SpinUntil([&] { return waiting.load(); }));
  blocking.release = true;
  window.join();
  connection.join();
  EXPECT_TRUE(finishedAtReturn);
}

}  // namespace

}  // namespace quote_callbacks_test
