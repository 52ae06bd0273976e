// The account binding dialog with the real browser helper starting the stub
// browser of the browser tests (it reports a token when it is sent to
// "stub:3:<address>"), and the microblog stand-ins of simbroker.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "home/blog_clients.h"
#include "home/blog_manage_dlg.h"
#include "home/blog_wnd.h"
#include "home/tests/home_test_support.h"
#include "platform/kernel/kernel_files.h"
#include "shell/brisel_helper.h"
#include "tools/simbroker/http/sim_http_home.h"
#include "shell/tests/browser/brisel_stub_support.h"

namespace blog_manage_test {

namespace {

using namespace blog_manage_ids;
using home_test::U8;

class BlogManageTest : public ::testing::Test {
 protected:
  // A stub process started or heard from (a start of the sanitizer build on
  // a busy machine can take seconds), or a reply of the loopback servers.
  static constexpr DWORD kStubWaitMs = 60000;
  // A synchronous send the stub answers at once.
  static constexpr DWORD kSendMs = 20000;

  static void SetUpTestSuite() { ASSERT_TRUE(brisel_test::JoinPrivateMessagePorts("orvblogports")); }

  void SetUp() override {
    home_test::UseProgramFolder();
    SetCrossProcessSendTimeout(kSendMs);
    folder_ = brisel_test::UseNewStubLog("orvblogstub");
    ASSERT_FALSE(folder_.empty());
    log_ = folder_ + "stub.log";
    for (const char* name : {"BRISEL_STUB_EXIT", "BRISEL_STUB_READY_MS", "BRISEL_STUB_NO_READY", "BRISEL_STUB_SCRIPT",
                             "BRISEL_STUB_HANG_MS"})
      ::unsetenv(name);
    SetBriselProgramForTesting(BRISEL_STUB);
    qq_.settings = DefaultQqWeiboSettings(root_.server->Port());
    sina_.settings = DefaultSinaWeiboSettings(root_.server->Port());
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0));
  }
  void TearDown() override {
    if (dlg_ && dlg_->GetSafeHwnd()) dlg_->DestroyWindow();
    dlg_.reset();
    owner_.DestroyWindow();
    SetBriselProgramForTesting("");
    ::unsetenv("BRISEL_STUB_LOG");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static CBlogManageDlg::HelperFactory Helpers() {
    return [] { return std::unique_ptr<IBriselHelper>(new VexloBriselHelper()); };
  }
  // A modeless run of the dialog; with settle false the queue is not run
  // (no reply handled yet).
  void Open(int bound, bool settle = true) {
    if (dlg_ && dlg_->GetSafeHwnd()) dlg_->DestroyWindow();
    dlg_ = std::make_unique<CBlogManageDlg>(&qq_, &sina_, bound, Helpers(), &owner_);
    ASSERT_TRUE(dlg_->Create(kTemplate, &owner_));
    dlg_->ShowWindow(SW_SHOW);
    if (settle) desk_.RunUntilIdle();
  }

  // The addresses the browsers were started on, in order.
  std::vector<std::string> Starts() const {
    std::string text;
    ReadWholeFile(log_, &text);
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = text.find("args 6 NULL|", at)) != std::string::npos) {
      at += 12;
      out.push_back(text.substr(at, text.find('|', at) - at));
    }
    return out;
  }
  bool WaitFor(const std::function<bool()>& pred) { return desk_.RunUntil(pred, kStubWaitMs); }
  bool WaitStarts(size_t n) { return WaitFor([&] { return Starts().size() >= n; }); }

  HWND Item(int id) const { return ::GetDlgItem(dlg_->GetSafeHwnd(), id); }
  bool Shown(int id) const { return ::IsWindowVisible(Item(id)) != 0; }
  int Checked(int id) const { return static_cast<FooButton*>(dlg_->GetDlgItem(id))->GetCheck(); }
  std::string Text(int id) const {
    WCHAR buffer[256] = {};
    ::GetWindowTextW(Item(id), buffer, 255);
    return U8(buffer);
  }
  void ClickItem(int id) { desk_.Click(Item(id), 5, 5); }
  // The browser view: the helper's slot, visible or not, in dialog client coordinates.
  bool BrowserShown(CRect* where = nullptr) const {
    auto* helper = dynamic_cast<VexloBriselHelper*>(dlg_->Helper());
    if (helper == nullptr || helper->SlotWindow() == nullptr) return false;
    if (where != nullptr) {
      ::GetWindowRect(helper->SlotWindow(), where);
      ::ScreenToClient(dlg_->GetSafeHwnd(), reinterpret_cast<POINT*>(&where->left));
      ::ScreenToClient(dlg_->GetSafeHwnd(), reinterpret_cast<POINT*>(&where->right));
    }
    return ::IsWindowVisible(helper->SlotWindow()) != 0;
  }
  // Makes the current browser report a QQ token in its redirect address.
  void ReportQqToken() {
    const std::u16string address =
        u"stub:3:" + qq_.settings.redirectUrl + u"#access_token=T1&expires_in=E2&openid=O3&openkey=K4";
    dlg_->Helper()->Navigate(address.c_str());
  }

  TestDesktop desk_;
  home_test::ServedRoot root_;
  QqWeiboClient qq_;
  SinaWeiboClient sina_;
  CWnd owner_;
  std::unique_ptr<CBlogManageDlg> dlg_;
  std::string folder_, log_;
};

TEST_F(BlogManageTest, UnboundShowsTheSignInPagesOfTheTabs) {
  Open(kBlogUnbound);
  EXPECT_EQ(Checked(kSinaTab), 1);
  EXPECT_EQ(Checked(kQqTab), 0);
  EXPECT_EQ(Checked(kAccountTab), 0);
  for (int id : {kSinaTab, kQqTab, kAccountTab}) EXPECT_TRUE(Shown(id)) << id;
  for (int id : {kSignOut, kHead, kNickname, kStatus}) EXPECT_FALSE(Shown(id)) << id;
  ASSERT_TRUE(WaitStarts(1));
  EXPECT_EQ(Starts()[0], U8(sina_.BuildAuthorizeUrl()));
  CRect view;
  EXPECT_TRUE(BrowserShown(&view));
  CRect client;
  dlg_->GetClientRect(&client);
  EXPECT_EQ(view, CRect(0, kBlogManageStripHeight, client.right, client.bottom));
  desk_.SavePng(dlg_->GetSafeHwnd(), home_test::SnapshotFolder() + "/blog_manage_signin.png");

  // The QQ tab: its own page in a new browser, the Sina tab off.
  ClickItem(kQqTab);
  ASSERT_TRUE(WaitStarts(2));
  EXPECT_EQ(Starts()[1], U8(qq_.BuildAuthorizeUrl()));
  EXPECT_EQ(Checked(kQqTab), 1);
  EXPECT_EQ(Checked(kSinaTab), 0);
  EXPECT_TRUE(BrowserShown());

  // The account tab: both sign-in tabs off, no page started.
  ClickItem(kAccountTab);
  desk_.RunUntilIdle();
  EXPECT_EQ(Checked(kAccountTab), 1);
  EXPECT_EQ(Checked(kSinaTab), 0);
  EXPECT_EQ(Checked(kQqTab), 0);
  // unbound: still the sign-in view (a new browser, no page yet)
  EXPECT_TRUE(Shown(kSinaTab));
  EXPECT_FALSE(Shown(kNickname));
  EXPECT_EQ(Starts().size(), 2u);
  // Unbound: no user information is asked for.
  EXPECT_TRUE(root_.server->Requests("qqapi").empty());
  EXPECT_TRUE(root_.server->Requests("sinaapi").empty());
}

TEST_F(BlogManageTest, ATokenBindsAndCancelThenEndsWithOk) {
  CBlogManageDlg dlg(&qq_, &sina_, kBlogUnbound, Helpers(), &owner_);
  desk_.Until([&] { return dlg.GetSafeHwnd() != nullptr && dlg.Helper() != nullptr; });
  desk_.Then([&] {
    const std::u16string address =
        u"stub:3:" + qq_.settings.redirectUrl + u"#access_token=T1&expires_in=E2&openid=O3&openkey=K4";
    dlg.Helper()->Navigate(address.c_str());
  });
  desk_.Until([&] { return dlg.Bound() == kBlogBoundQq; }, kStubWaitMs);
  desk_.Then([&] {
    // The token changes neither the view nor the tabs.
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg.GetSafeHwnd(), kSinaTab)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg.GetSafeHwnd(), kNickname)));
    desk_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(dlg.TokenArrived());
  EXPECT_EQ(U8(qq_.accessToken), "T1");
  EXPECT_EQ(U8(qq_.expiresIn), "E2");
  EXPECT_EQ(U8(qq_.userId), "O3");
  EXPECT_EQ(U8(qq_.fourthValue), "K4");
  EXPECT_TRUE(sina_.accessToken.empty());

  // Without a token Cancel is Cancel.
  CBlogManageDlg plain(&qq_, &sina_, kBlogUnbound, Helpers(), &owner_);
  desk_.Until([&] { return plain.GetSafeHwnd() != nullptr; });
  desk_.Then([&] { desk_.Key(VK_ESCAPE); });
  EXPECT_EQ(plain.DoModal(), IDCANCEL);
}

TEST_F(BlogManageTest, ASignInTabWhileBoundAsksFirst) {
  Open(kBlogUnbound);
  ASSERT_TRUE(WaitStarts(1));
  ReportQqToken();
  ASSERT_TRUE(WaitFor([&] { return dlg_->Bound() == kBlogBoundQq; }));

  // Cancel: the binding stays and the tab goes off.
  desk_.SetBoxAnswer(IDCANCEL);
  ClickItem(kSinaTab);
  desk_.RunUntilIdle();
  ASSERT_EQ(desk_.Boxes().size(), 1u);
  EXPECT_EQ(U8(desk_.Boxes()[0].text), "您已经登录了腾讯微博，是否退出？");
  EXPECT_EQ(U8(desk_.Boxes()[0].caption), "提示信息");
  EXPECT_EQ(desk_.Boxes()[0].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_EQ(dlg_->Bound(), kBlogBoundQq);
  EXPECT_EQ(Checked(kSinaTab), 0);
  EXPECT_EQ(U8(qq_.accessToken), "T1");
  EXPECT_EQ(Starts().size(), 1u);

  // OK: signed out (the token forgotten), the Sina page on again. Signing
  // out starts the Sina page and the tab then replaces that browser with a
  // new one, so the replaced browser may be ended before it logged its start.
  desk_.SetBoxAnswer(IDOK);
  ClickItem(kSinaTab);
  ASSERT_TRUE(WaitStarts(2));
  ASSERT_EQ(desk_.Boxes().size(), 2u);
  EXPECT_EQ(dlg_->Bound(), kBlogUnbound);
  for (const std::u16string* field : {&qq_.accessToken, &qq_.expiresIn, &qq_.userId, &qq_.fourthValue})
    EXPECT_TRUE(field->empty());
  EXPECT_EQ(Checked(kSinaTab), 1);
  EXPECT_EQ(Checked(kQqTab), 0);
  EXPECT_EQ(Starts().back(), U8(sina_.BuildAuthorizeUrl()));
  EXPECT_TRUE(BrowserShown());
}

TEST_F(BlogManageTest, BoundShowsTheAccountWithItsHeadPicture) {
  sina_.accessToken = Utf8ToWide(simhttp::kSimSinaToken);
  sina_.userId = Utf8ToWide(simhttp::kSimSinaUid);
  const std::string nickname = std::string("昵称：  ") + simhttp::kSimSinaNick;

  // The head picture held by the server: its status text stays meanwhile.
  simhttp::SimHttpScenario held = root_.server->Scenario();
  held.silent.insert("blogpic");
  root_.server->SetScenario(held);
  Open(kBlogBoundSina, false);
  EXPECT_EQ(Text(kStatus), "获取用户资料信息,请稍候...");
  for (int id : {kSignOut, kHead, kNickname, kStatus}) EXPECT_TRUE(Shown(id)) << id;
  for (int id : {kSinaTab, kQqTab}) EXPECT_FALSE(Shown(id)) << id;
  EXPECT_TRUE(Shown(kAccountTab));
  EXPECT_FALSE(BrowserShown());
  ASSERT_TRUE(WaitFor([&] { return Text(kNickname) == nickname; }));
  ASSERT_TRUE(WaitFor([&] { return !root_.server->Requests("blogpic").empty(); }));
  EXPECT_EQ(Text(kStatus), "获取用户头像信息，请稍候...");
  const auto users = root_.server->Requests("sinaapi");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].path, "/2/users/show.json");
  dlg_->DestroyWindow();

  // Fetched: written to the cache, shown, the status line cleared.
  held.silent.clear();
  root_.server->SetScenario(held);
  root_.server->ClearRequests();
  Open(kBlogBoundSina, false);
  FooButton* head = static_cast<FooButton*>(dlg_->GetDlgItem(kHead));
  EXPECT_EQ(head->GetImageWidth(), 50);  // the placeholder
  ASSERT_TRUE(WaitFor([&] { return head->GetImageWidth() == 48 && Text(kStatus).empty(); }));
  const auto pictures = root_.server->Requests("blogpic");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].path, "/blogpic/head3.png");
  EXPECT_TRUE(FileExists(CBlogWnd::CacheFile(root_.Base() + "/blogpic/head3.png")));
  desk_.RunUntilIdle();
  desk_.SavePng(dlg_->GetSafeHwnd(), home_test::SnapshotFolder() + "/blog_manage_account.png");
  const QImage img = desk_.Snapshot(dlg_->GetSafeHwnd());
  // the strip above, the account ground below
  EXPECT_EQ(home_test::Rgb(img, 3, 3), 0x2E4C86u);
  EXPECT_EQ(home_test::Rgb(img, 3, img.height() - 3), 0x1C2533u);
  dlg_->DestroyWindow();

  // Cached: shown without a request and without the status text.
  root_.server->ClearRequests();
  Open(kBlogBoundSina);
  head = static_cast<FooButton*>(dlg_->GetDlgItem(kHead));
  ASSERT_TRUE(WaitFor([&] { return Text(kNickname) == nickname; }));
  desk_.RunUntilIdle();
  EXPECT_EQ(head->GetImageWidth(), 48);
  EXPECT_EQ(Text(kStatus), "");
  EXPECT_TRUE(root_.server->Requests("blogpic").empty());

  // Signing out from the account view: the sign-in view and the Sina page.
  const size_t before = Starts().size();
  ClickItem(kSignOut);
  ASSERT_TRUE(WaitStarts(before + 1));
  EXPECT_EQ(dlg_->Bound(), kBlogUnbound);
  EXPECT_TRUE(sina_.accessToken.empty());
  EXPECT_TRUE(Shown(kSinaTab));
  EXPECT_FALSE(Shown(kNickname));
  EXPECT_TRUE(BrowserShown());
}

}  // namespace

}  // namespace blog_manage_test
