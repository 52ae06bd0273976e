// Test support of the loopback tests: the engine on its real framed
// transport against a simulated market-data server on 127.0.0.1, and an
// owner base whose counters change under its lock and whose waits are
// bounded condition waits (never sleeps).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "marketdata/tests/engine_test_support.h"
#include "tools/simbroker/market_server.h"

namespace engine_test {

// Bound of every loopback wait, and of the HTTP client's time-out where a
// loopback test must get its answer. The largest piece of work waited for is
// the 30,000-row dictionary built, compressed, sent, inflated and written: a
// few seconds quiet under the sanitizers, over 45 s beside twice the cores in
// busy processes; the bound stands far above that.
constexpr int kLoopbackWaitMs = 180000;

// The owner of the engine's events and of the requests' replies in a
// loopback test. Derived owners add their counters and change them with
// Note, which wakes WaitFor.
struct LoopbackOwner {
  QuoteEngine* engine = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  int readyEvents = 0;   // event 0 (ready) seen so many times

  // On ready: resends what waits in the pending list (as the quote view
  // does), then counts the event.
  static void OnEvent(void* owner, const void*, int event) {
    auto* self = static_cast<LoopbackOwner*>(owner);
    if (event == kQuoteEventReady) ResendPendingRequests(self->engine);
    self->Note([&] {
      if (event == kQuoteEventReady) ++self->readyEvents;
    });
  }
  // Runs change under the lock and wakes the waiters.
  template <typename Change>
  void Note(Change change) {
    std::lock_guard<std::mutex> hold(lock);
    change();
    changed.notify_all();
  }
  // Waits until done() holds (checked under the lock); false after
  // kLoopbackWaitMs.
  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::milliseconds(kLoopbackWaitMs), done);
  }
};

// Holds the next reply callback of any request at its start, on the
// connection's thread, until the test lets it go or kHoldMs pass: a test
// destroys a window while one of its callbacks is under way. A destroy that
// waits for the callbacks under way returns only after the hold ran out and
// the callback ended; one that does not wait returns while the callback is
// still held. One at a time; the gate goes with the object.
class CallbackHeldThroughDestroy {
 public:
  static constexpr int kHoldMs = 300;

  CallbackHeldThroughDestroy() {
    held_ = false;
    letGo_ = false;
    wentOn_ = false;
    armed_ = true;
    previous_ = SetQuoteCallbackGateForTesting(&Gate);
  }
  ~CallbackHeldThroughDestroy() {
    armed_ = false;
    LetGo();
    SetQuoteCallbackGateForTesting(previous_);
  }
  CallbackHeldThroughDestroy(const CallbackHeldThroughDestroy&) = delete;
  CallbackHeldThroughDestroy& operator=(const CallbackHeldThroughDestroy&) = delete;
  // True once a callback is being held.
  static bool WaitHeld() { return SpinUntil([] { return held_.load(); }, kLoopbackWaitMs); }
  // Lets the held callback go on. True when it had already gone on, its hold
  // having run out.
  static bool LetGo() {
    const bool wentOn = wentOn_.load();
    letGo_ = true;
    return wentOn;
  }

 private:
  static void Gate(QuoteEngine*, PendingRequest*) {
    if (!armed_.exchange(false)) return;
    held_ = true;
    SpinUntil([] { return letGo_.load(); }, kHoldMs);
    wentOn_ = true;
  }
  static inline std::atomic<bool> armed_{false};
  static inline std::atomic<bool> held_{false};
  static inline std::atomic<bool> letGo_{false};
  static inline std::atomic<bool> wentOn_{false};
  QuoteCallbackGate previous_ = nullptr;
};

// Lets reply callbacks run until the one of request `handle` has ended (the
// window's copy of the reply then waits in its queue, which the test does
// not run), then holds every later callback at its start until the object
// goes: the test changes the window's choice with the old copy still
// queued, and no reply to the new choice can overtake it. One at a time.
class CallbacksHeldAfter {
 public:
  explicit CallbacksHeldAfter(int handle) {
    watched_ = handle;
    seen_ = false;
    holding_ = false;
    previous_ = SetQuoteCallbackGateForTesting(&Gate);
  }
  ~CallbacksHeldAfter() {
    holding_ = false;
    SetQuoteCallbackGateForTesting(previous_);
  }
  CallbacksHeldAfter(const CallbacksHeldAfter&) = delete;
  CallbacksHeldAfter& operator=(const CallbacksHeldAfter&) = delete;
  // Waits until the watched callback has ended (owner: its window), then
  // holds the later ones. False when it never began.
  static bool WaitEnded(QuoteEngine* engine, void* owner) {
    if (!SpinUntil([] { return seen_.load(); }, kLoopbackWaitMs)) return false;
    WaitForQuoteCallbacks(engine, owner);
    holding_ = true;
    return true;
  }

 private:
  static void Gate(QuoteEngine*, PendingRequest* entry) {
    if (entry->sequence == watched_) seen_ = true;
    SpinUntil([] { return !holding_.load(); }, kLoopbackWaitMs);
  }
  static inline std::atomic<int> watched_{0};
  static inline std::atomic<bool> seen_{false};
  static inline std::atomic<bool> holding_{false};
  QuoteCallbackGate previous_ = nullptr;
};

// The engine of EngineFixture on the real transport with a test user's
// credentials; the server is started by the test (StartServer) and stopped,
// with the connection closed, at the end.
class LoopbackFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    SetQuoteTransportForTesting(engine, nullptr);
    SetQuoteCredentials(engine, "10086", "00112233445566778899aabbccddeeff");
  }
  void TearDown() override {
    CloseQuoteConnection(engine);
    if (server) server->Stop();
    EngineFixture::TearDown();
  }
  // Makes owner the engine's event owner with handler.
  void UseOwner(LoopbackOwner* owner, QuoteEventHandler handler = LoopbackOwner::OnEvent) {
    owner->engine = engine;
    SetQuoteEventHandler(engine, handler, owner);
  }
  // Starts a server that pushes only when the test ticks it; false when it
  // cannot listen.
  bool StartServer(simbroker::MarketServerOptions options = {}) {
    options.pushIntervalMs = 0;
    server = std::make_unique<simbroker::MarketDataServer>(options);
    return server->Start();
  }
  void Connect() { ConnectQuoteServer(engine, "127.0.0.1", server->Port(), "http://127.0.0.1/q"); }
  // Runs a push round and, once the round's first reply callback is held at
  // its start (CallbackHeldThroughDestroy), destroy(): the window goes while
  // one of its callbacks is under way. Fails when no callback came or when
  // destroy() returned while the callback was still held (it did not wait
  // the callback out, which then runs on whatever destroy() freed).
  testing::AssertionResult DestroyWhileACallbackIsHeld(const std::function<void()>& destroy) {
    CallbackHeldThroughDestroy gate;
    std::thread push([&] { server->Tick(); });
    if (!gate.WaitHeld()) {
      push.join();
      return testing::AssertionFailure() << "no reply callback came with the push";
    }
    destroy();
    const bool waited = gate.LetGo();
    push.join();
    if (!waited) return testing::AssertionFailure() << "the destroy returned while the held callback had not run";
    return testing::AssertionSuccess();
  }

  std::unique_ptr<simbroker::MarketDataServer> server;
};

}  // namespace engine_test
