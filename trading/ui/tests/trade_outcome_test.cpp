// An order's outcome whichever way the brokerage's end of the exchange
// stops: the real trade session sends the order to a loopback server that
// ends at one point of the exchange, and the reply reaches a window through
// its inbox and posted message, as it reaches the order form. Each order
// ends in the brokerage's answer, a failure or a time-out, once and within
// the trade time-out, never in silence.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/temp_user_folders.h"
#include "foundation/transport_timing.h"
#include "foundation/user_folders.h"
#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"
#include "trading/tests/trade_test_support.h"
#include "trading/trade_requests.h"
#include "trading/trade_session.h"
#include "trading/ui/trade_reply_inbox.h"

namespace trade_outcome_test {

namespace {

// Where the brokerage's end stops.
enum class End {
  kRefused,            // nothing listens on the port
  kNeverAccepted,      // listens, never accepts
  kBacklogFull,        // listens with a full queue: the connect never completes
  kClosedAfterRequest, // accepts, reads the request, closes
  kCutReply,           // sends half of its reply, closes
  kSilentThenClosed,   // accepts, reads, stays silent, then closes
  kReset,              // accepts, reads, resets the connection
  kHalfOpen,           // accepts, reads, never answers, never closes
  kEmptyReply,         // a 200 reply with no body
  kAnsweredAndClosed,  // the whole reply, its end marked by the close
  kAnswered,           // the whole reply with its length
};

const char kAnswer[] = "委托成功，合同号：1001";

std::string AnswerWire() {
  return trade_test::Wire(trade_test::ReplyPlain(trade_test::ReplyBody({{"0000", kAnswer}})));
}

// Reads one request (header and Content-Length body) from fd; false when the
// peer stops first.
bool ReadRequest(int fd) {
  std::string data;
  char chunk[2048];
  size_t end = std::string::npos;
  long long length = 0;
  for (;;) {
    if (end == std::string::npos) {
      end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t at = data.find("Content-Length: ");
        if (at != std::string::npos) length = atoll(data.c_str() + at + 16);
      }
    }
    if (end != std::string::npos && data.size() >= end + 4 + static_cast<size_t>(length)) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return false;
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    data.append(chunk, static_cast<size_t>(n));
  }
}

void SendText(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// One brokerage end on 127.0.0.1 for one order.
class BrokerageEnd {
 public:
  explicit BrokerageEnd(End end) : end_(end) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    if (end_ == End::kRefused) {
      close(listen_);
      listen_ = -1;
      return;
    }
    if (end_ == End::kBacklogFull) {
      // A queue of one, filled by other peers: the order's connect waits.
      listen(listen_, 0);
      for (int& filler : fillers_) {
        filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
      }
      return;
    }
    listen(listen_, 4);
    if (end_ != End::kNeverAccepted) thread_ = std::thread([this] { Serve(); });
  }
  ~BrokerageEnd() {
    LetGo();
    if (thread_.joinable()) thread_.join();
    for (int filler : fillers_)
      if (filler >= 0) close(filler);
    if (listen_ >= 0) close(listen_);
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/trade"; }
  bool RequestRead() const { return requestRead_; }
  // A silent end closes (or, half-open, is let go at the end of the case).
  void LetGo() {
    std::lock_guard<std::mutex> hold(lock_);
    letGo_ = true;
  }

 private:
  bool LetGoNow() {
    std::lock_guard<std::mutex> hold(lock_);
    return letGo_;
  }
  void Serve() {
    int fd = -1;
    while (fd < 0 && !LetGoNow()) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) fd = accept(listen_, nullptr, nullptr);
    }
    if (fd < 0) return;
    if (ReadRequest(fd)) requestRead_ = true;
    const std::string wire = AnswerWire();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    switch (end_) {
      case End::kCutReply:
        SendText(fd, head + "Content-Length: " + std::to_string(wire.size()) + "\r\n\r\n" +
                         wire.substr(0, wire.size() / 2));
        break;
      case End::kSilentThenClosed:
      case End::kHalfOpen:
        while (!LetGoNow()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        break;
      case End::kReset: {
        linger now{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        break;
      }
      case End::kEmptyReply:
        SendText(fd, head + "Content-Length: 0\r\n\r\n");
        break;
      case End::kAnsweredAndClosed:
        SendText(fd, head + "Connection: close\r\n\r\n" + wire);
        break;
      case End::kAnswered:
        SendText(fd, head + "Content-Length: " + std::to_string(wire.size()) + "\r\n\r\n" + wire);
        break;
      default:
        break;
    }
    close(fd);
  }

  End end_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  bool letGo_ = false;
  std::atomic<bool> requestRead_{false};
  int fillers_[3] = {-1, -1, -1};
};

// What the window took from its inbox, handler by handler.
struct Outcome {
  int status;
  std::string errorCode;
  std::string message;
};

// The order form's part that matters here: an inbox whose posted message
// the window handles by taking every queued reply.
class OutcomeWindow : public CWnd {
 public:
  TradeReplyInbox inbox;
  std::vector<Outcome> outcomes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TRADE_REPLY) return CWnd::WindowProc(message, wParam, lParam);
    for (TradeInboxItem item = inbox.Take(); item.status >= 0; item = inbox.Take())
      outcomes.push_back({item.status, item.reply->errorCode, item.reply->message});
    return 1;
  }
};

class TradeOutcome : public ::testing::Test {
 protected:
  // The product's trade time-out; the desktop's clock is moved by it.
  static constexpr DWORD kTimeOutMs = 15000;
  // Real time for a loopback exchange to end, far above its time.
  static constexpr DWORD kWaitMs = 30000;

  void SetUp() override {
    folders_ = std::make_unique<TempUserFolders>("tradeoutcome");
    ASSERT_TRUE(folders_->Ok());
    InitAppFolders();
    saved_ = GetTransportTimings();
    TransportTimings timings = saved_;
    timings.httpTimeoutMs = kTimeOutMs;
    timings.httpWaitStepMs = 200;  // a worker that outlives its time-out ends soon after
    SetTransportTimings(timings);
    desk_ = std::make_unique<TestDesktop>();
    session_ = CreateTradeSession();
    ASSERT_NE(session_, nullptr);
    ASSERT_TRUE(window_.CreateEx(0, nullptr, u"outcome", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    window_.inbox.Attach(window_.m_hWnd, session_);
  }
  void TearDown() override {
    window_.inbox.AbandonAll();
    if (window_.m_hWnd) window_.DestroyWindow();
    DestroyTradeSession(session_);
    desk_.reset();
    SetTransportTimings(saved_);
    folders_.reset();
  }
  // Sends a buy of 600036 at 31.00 x 100 as the order form does.
  void PlaceOrder(const std::string& address) {
    ASSERT_EQ(SetTradeAddress(session_, address.c_str()), 1);
    ASSERT_GT(window_.inbox.Sent(RequestPlaceOrder(session_, TradeReplyInbox::Notify, window_.inbox.User(), 1,
                                                   "A987654321", "600036", "0", "100", "31.00", "0")),
              0);
  }
  bool SessionIdle() {
    std::lock_guard<std::mutex> hold(session_->lock);
    return session_->pending.empty();
  }

  std::unique_ptr<TestDesktop> desk_;
  TradeSession* session_ = nullptr;
  OutcomeWindow window_;

 private:
  std::unique_ptr<TempUserFolders> folders_;
  TransportTimings saved_;
};

TEST_F(TradeOutcome, EveryEndOfTheExchangeGivesTheOrderOneOutcome) {
  struct Case {
    const char* name;
    End end;
    int status;  // 0 the brokerage's answer, 1 failed ("网络连接失败！"), 2 timed out
  } cases[] = {
      {"nothing listens", End::kRefused, kHttpFailed},
      {"listens, never accepts", End::kNeverAccepted, kHttpTimedOut},
      {"never lets the connect complete", End::kBacklogFull, kHttpTimedOut},
      {"closes after the request", End::kClosedAfterRequest, kHttpFailed},
      {"half a reply, then closes", End::kCutReply, kHttpFailed},
      {"silent, then closes", End::kSilentThenClosed, kHttpFailed},
      {"resets the connection", End::kReset, kHttpFailed},
      {"half-open, never answers", End::kHalfOpen, kHttpTimedOut},
      // An empty reply tells nothing of the order: reported as a failure.
      {"an empty reply", End::kEmptyReply, kHttpFailed},
      {"answers, its end marked by the close", End::kAnsweredAndClosed, kHttpCompleted},
      {"answers", End::kAnswered, kHttpCompleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.outcomes.clear();
    BrokerageEnd end(c.end);
    PlaceOrder(end.Address());
    if (c.end == End::kSilentThenClosed) {
      ASSERT_TRUE(desk_->RunUntil([&] { return end.RequestRead(); }, kWaitMs));
      // Silent for a while in real time: no outcome yet, then the close.
      EXPECT_FALSE(desk_->RunUntil([&] { return !window_.outcomes.empty(); }, 300));
      end.LetGo();
    }
    if (c.status == kHttpTimedOut) {
      if (c.end == End::kHalfOpen) {
        ASSERT_TRUE(desk_->RunUntil([&] { return end.RequestRead(); }, kWaitMs));
      }
      // Nothing comes before the time-out; it comes when the clock reaches it.
      desk_->Advance(kTimeOutMs - 1);
      EXPECT_FALSE(desk_->RunUntil([&] { return !window_.outcomes.empty(); }, 300));
      desk_->Advance(1);
    }
    // The failures and answers come without the clock moving at all.
    ASSERT_TRUE(desk_->RunUntil([&] { return !window_.outcomes.empty(); }, kWaitMs));
    end.LetGo();
    ASSERT_TRUE(desk_->RunUntil([&] { return SessionIdle() && window_.inbox.InFlight() == 0; }, kWaitMs));
    desk_->RunUntilIdle();
    ASSERT_EQ(window_.outcomes.size(), 1u);
    EXPECT_EQ(window_.outcomes[0].status, c.status);
    if (c.status == kHttpCompleted) {
      EXPECT_EQ(window_.outcomes[0].errorCode, "0000");
      EXPECT_EQ(window_.outcomes[0].message, kAnswer);
    }
  }
}

}  // namespace

}  // namespace trade_outcome_test
