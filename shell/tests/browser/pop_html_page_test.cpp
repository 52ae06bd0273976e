// The frame's pop-up page with the real browser program (offscreen, sandbox
// and GPU off) against the simulated brokerage on loopback: the page is
// requested with the user's cookie and the header, drawn at the dialog's
// client size, and the dialog with its page is saved for checking by eye.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>

#include "platform/kernel/kernel_port.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_desktop.h"
#include "shell/pop_html_dialog.h"
#include "tools/simbroker/http/sim_http_services.h"
#include "shell/tests/browser/brisel_stub_support.h"

namespace pop_html_page_test {

namespace {

class Frame : public CWnd {
 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(16, 24, 32));
  }
};

class PopHtmlPageTest : public ::testing::Test {
 protected:
  // The browser program started and its page drawn: the web engine in the
  // sanitizer build on a busy machine takes many seconds.
  static constexpr DWORD kPageMs = 240000;
  // A synchronous send the browser answers between its other work.
  static constexpr DWORD kSendMs = 60000;

  static void SetUpTestSuite() { ASSERT_TRUE(brisel_test::JoinPrivateMessagePorts("orvpopage")); }
  void SetUp() override {
    SetCrossProcessSendTimeout(kSendMs);
    std::string pattern = (std::filesystem::temp_directory_path() / "orvpopshots-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    shots_ = pattern;
    ::setenv("BRISEL_NO_SANDBOX", "1", 1);
    ::setenv("BRISEL_SNAPSHOT", shots_.c_str(), 1);
    SetBriselProgramForTesting(BRISEL_PROGRAM);
    simhttp::SimHttpOptions options;
    options.port = 0;
    options.historyPort = 0;
    server_ = std::make_unique<simhttp::SimHttpServer>(options);
    ASSERT_EQ(server_->Start(), 1);
    frame_.CreateEx(0, nullptr, u"Orvenna证券VIP终端", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1600, 1000), nullptr, 0);
  }
  void TearDown() override {
    pages_.reset();  // ends the browsers
    frame_.DestroyWindow();
    SetBriselProgramForTesting("");
    ::unsetenv("BRISEL_SNAPSHOT");
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(shots_, ignored);
  }
  std::vector<simhttp::SimRequestRecord> RequestsFor(const std::string& path) const {
    std::vector<simhttp::SimRequestRecord> out;
    for (const auto& r : server_->Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  TestDesktop desk_;
  Frame frame_;
  std::unique_ptr<simhttp::SimHttpServer> server_;
  std::unique_ptr<PopupPages> pages_ = std::make_unique<PopupPages>();
  std::string shots_;
};

TEST_F(PopHtmlPageTest, TheFramePopupShowsThePageOfItsAddressAtItsClientSize) {
  std::u16string address = Utf8ToWide(server_->BaseUrl() + "/test/brisel.html");
  CPopHtmlDlg* page = pages_->OpenFramePopup(&frame_, address.c_str(), nullptr, SIZE{800, 600}, "demo");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(desk_.RunUntil([&] { return !RequestsFor("/test/pic.png").empty(); }, kPageMs));
  simhttp::SimRequestRecord request = RequestsFor("/test/brisel.html").at(0);
  EXPECT_EQ(request.Header("Cookie"), "username=demo");
  EXPECT_EQ(request.Header("SoftwareFlags"), "tq_winpc_tqx");

  // The browser lives in the page's slot, which fills the client area.
  CRect client;
  page->GetClientRect(&client);
  ASSERT_EQ(desk_.Embeddings().size(), 1u);
  EXPECT_EQ(desk_.Embeddings()[0].clientPid, page->Helper().ProcessId());
  EXPECT_EQ(desk_.Embeddings()[0].size.cx, client.Width());
  EXPECT_EQ(desk_.Embeddings()[0].size.cy, client.Height());

  // The browser's picture after each top-level load: the last one shows
  // the page's own dark background at the client's size.
  QImage shown;
  auto latest = [&] {
    for (int n = 9; n >= 1; --n)
      if (shown.load(QString::fromStdString(shots_ + "/page-" + std::to_string(n) + ".png"))) return true;
    return false;
  };
  ASSERT_TRUE(desk_.RunUntil([&] { return latest() && shown.pixelColor(shown.width() - 30, shown.height() - 30).name() == "#0b1622"; }, kPageMs));
  EXPECT_EQ(shown.size(), QSize(client.Width(), client.Height()));

  // The dialog with the page drawn where its slot is, for checking by eye.
  QImage dialog = desk_.Snapshot(page->GetSafeHwnd());
  ASSERT_FALSE(dialog.isNull());
  CRect window, slot;
  page->GetWindowRect(&window);
  ::GetWindowRect(page->Helper().SlotWindow(), &slot);
  {
    QPainter painter(&dialog);
    painter.drawImage(QPoint(slot.left - window.left, slot.top - window.top), shown);
  }
  std::filesystem::create_directories(std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots");
  EXPECT_TRUE(dialog.save(QString::fromStdString(std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/pop_html_page.png")));
}

}  // namespace

}  // namespace pop_html_page_test
