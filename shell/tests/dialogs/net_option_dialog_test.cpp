// The proxy options on the test desktop: what the stored keys show, the
// coupling of 使用代理 and the radio buttons, what OK stores, and the proxy
// test through real proxies (tinyproxy, dante) to the simulated brokerage.
#include "shell/net_option_dialog.h"

#include <QImage>

#include "foundation/config_store.h"
#include "foundation/http_request.h"
#include "foundation/transport_timing.h"
#include "foundation/user_folders.h"
#include "foundation/tests/real_proxy.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/login_dialog.h"
#include "shell/tests/dialogs/dialog_test_support.h"
#include "shell/tests/login_test_support.h"

namespace net_option_dialog_test {

using namespace dialogtest;
using namespace net_option_ids;

namespace {

constexpr char kBaseConfig[] = "<SevLstVer>1</SevLstVer><CodeVer>1</CodeVer><host>127.0.0.1</host>";

class NetOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders.Ok());
    orvtest::UseProgramFonts();
  }
  void TearDown() override {
    if (dlg.m_hWnd) dlg.DestroyWindow();
  }
  void Config(const std::string& extra) {
    folders.WriteData("res\\config.data", kBaseConfig + extra);
    LoadConfig();
  }
  void Open() {
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    dlg.ShowWindow(SW_SHOW);
    desk.RunUntilIdle();
  }
  HWND Item(int id) const { return ::GetDlgItem(dlg.m_hWnd, id); }
  bool Checked(int id) const { return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
  WString Text(int id) const { return GetWindowTextString(Item(id)); }
  void SetText(int id, const WString& text) { ::SetWindowTextW(Item(id), text.c_str()); }
  // Checked boxes in the order 使用代理, SOCK4, SOCK5, HTTP.
  std::string Boxes() const {
    std::string out;
    for (int id : {kUseProxy, kSocks4, kSocks5, kHttp}) out += Checked(id) ? '1' : '0';
    return out;
  }
  bool FieldsEnabled() const {
    for (int id : {kAddress, kPort, kUser, kPassword, kTest})
      if (!Enabled(id)) return false;
    return true;
  }
  bool FieldsDisabled() const {
    for (int id : {kAddress, kPort, kUser, kPassword, kTest})
      if (Enabled(id)) return false;
    return true;
  }
  std::string Key(const char* key) {
    LoadConfig();
    const char* value = GetConfig(key);
    return value ? value : "(none)";
  }
  // Types the proxy and presses 代理测试; the box text that follows. The
  // request's time-out follows the desktop's driven clock, which moves only
  // for a held request, once the request has reached the server: a reply
  // that comes is waited for in real time, however slow the machine.
  WString RunTest(int radio, int port, bool held = false) {
    const size_t before = desk.Boxes().size();
    const size_t asked = folders.Server().Requests("v2bin").size();
    if (radio) ClickItem(desk, dlg.m_hWnd, radio);
    SetText(kAddress, u"127.0.0.1");
    SetText(kPort, Utf8ToWide(std::to_string(port)));
    ClickItem(desk, dlg.m_hWnd, kTest);
    if (held) {
      if (!desk.RunUntil([&] { return folders.Server().Requests("v2bin").size() > asked; }, kWaitMs))
        return u"(not asked)";
      desk.Advance(GetTransportTimings().httpTimeoutMs + 1);
    }
    if (!desk.RunUntil([&] { return desk.Boxes().size() > before; }, kWaitMs)) return u"(no box)";
    EXPECT_EQ(desk.Boxes().back().caption, u"代理测试");
    EXPECT_EQ(desk.Boxes().back().owner, nullptr);
    return desk.Boxes().back().text;
  }

  shelltest::BrokerageFolders folders;
  TestApp app;
  TestDesktop desk;
  CNetOptionDlg dlg;
};

TEST_F(NetOptionTest, StoredKeysDecideWhatShows) {
  struct Row {
    const char* name;
    std::string config;
    std::string boxes;
    bool enabled;
    WString address;
  };
  const std::string proxy =
      "<proxyaddress>10.1.2.3</proxyaddress><proxyport>1080</proxyport><proxyuser>u</proxyuser><proxypwd>p</proxypwd>";
  const Row rows[] = {
      {"no proxytype", proxy, "0000", false, u""},
      {"-1", "<proxytype>-1</proxytype>" + proxy, "0000", true, u""},
      {"SOCKS4", "<proxytype>0</proxytype>" + proxy, "1100", true, u"10.1.2.3"},
      {"SOCKS5", "<proxytype>1</proxytype>" + proxy, "1010", true, u"10.1.2.3"},
      {"HTTP", "<proxytype>2</proxytype>" + proxy, "1001", true, u"10.1.2.3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Config(row.config);
    CNetOptionDlg dialog;
    ASSERT_TRUE(dialog.Create(kTemplate, nullptr));
    desk.RunUntilIdle();
    std::string boxes;
    for (int id : {kUseProxy, kSocks4, kSocks5, kHttp})
      boxes += ::SendMessageW(::GetDlgItem(dialog.m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED ? '1' : '0';
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, kAddress)) != FALSE, row.enabled);
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, kTest)) != FALSE, row.enabled);
    EXPECT_EQ(GetWindowTextString(::GetDlgItem(dialog.m_hWnd, kAddress)), row.address);
    if (!row.address.empty()) {
      EXPECT_EQ(GetWindowTextString(::GetDlgItem(dialog.m_hWnd, kPassword)), u"p");
      EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog.m_hWnd, kPassword), EM_GETPASSWORDCHAR, 0, 0) != 0, true);
    }
    // The saved host's site is chosen in the combo.
    EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog.m_hWnd, kHost), CB_GETCURSEL, 0, 0), 0);
    dialog.DestroyWindow();
  }
}

TEST_F(NetOptionTest, RadioButtonsAndUseProxyAreCoupled) {
  Config("");
  Open();
  EXPECT_TRUE(FieldsDisabled());
  ClickItem(desk, dlg.m_hWnd, kSocks5);
  EXPECT_EQ(Boxes(), "1010") << "a radio button checks 使用代理";
  EXPECT_TRUE(FieldsEnabled());
  EXPECT_EQ(dlg.ProxyType(), 1);
  ClickItem(desk, dlg.m_hWnd, kHttp);
  EXPECT_EQ(Boxes(), "1001");
  EXPECT_EQ(dlg.ProxyType(), 2);
  ClickItem(desk, dlg.m_hWnd, kUseProxy);
  EXPECT_EQ(Boxes(), "0000") << "unchecking 使用代理 unchecks the radio buttons";
  EXPECT_TRUE(FieldsDisabled());
  EXPECT_EQ(dlg.ProxyType(), -1);
  ClickItem(desk, dlg.m_hWnd, kUseProxy);
  EXPECT_EQ(Boxes(), "1000");
  EXPECT_TRUE(FieldsEnabled());
  // The port takes digits only.
  const CRect port = ItemRect(dlg.m_hWnd, kPort);
  desk.Click(dlg.m_hWnd, port.CenterPoint().x, port.CenterPoint().y);
  desk.Type(u"8a0");
  EXPECT_EQ(Text(kPort), u"80");
  ClickItem(desk, dlg.m_hWnd, kSocks4);
  SetText(kAddress, u"10.0.0.8");
  SetText(kUser, u"用户");
  SetText(kPassword, u"secret");
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(dlg.m_hWnd, SnapshotFolder() + "net_options.png"));
}

TEST_F(NetOptionTest, OkStoresCancelDoesNot) {
  struct Row {
    const char* name;
    std::function<void(HWND)> act;
    std::map<std::string, std::string> keys;
  };
  auto click = [&](HWND h, int id) { ClickItem(desk, h, id); };
  auto set = [](HWND h, int id, const WString& text) { ::SetWindowTextW(::GetDlgItem(h, id), text.c_str()); };
  const Row rows[] = {
      {"HTTP with the edits",
       [&](HWND h) {
         click(h, kHttp);
         set(h, kAddress, u"10.0.0.9");
         set(h, kPort, u"3128");
         set(h, kUser, u"用户");
         set(h, kPassword, u"p&w<");
       },
       {{"proxytype", "2"}, {"proxyaddress", "10.0.0.9"}, {"proxyport", "3128"}, {"proxyuser", "用户"},
        {"proxypwd", "p&w<"}, {"host", "127.0.0.1"}}},
      {"SOCKS4", [&](HWND h) { click(h, kSocks4); }, {{"proxytype", "0"}, {"proxyaddress", "10.1.1.1"}}},
      {"no proxy empties the keys",
       [&](HWND h) {
         click(h, kUseProxy);  // checked from the stored type: unchecked
       },
       {{"proxytype", "-1"}, {"proxyaddress", "(none)"}, {"proxyport", "(none)"}, {"proxyuser", "(none)"},
        {"proxypwd", "(none)"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Config("<proxytype>1</proxytype><proxyaddress>10.1.1.1</proxyaddress><proxyport>1080</proxyport>");
    CNetOptionDlg dialog;
    desk.Until([&] { return dialog.m_hWnd != nullptr; });
    desk.Then([&] { row.act(dialog.m_hWnd); });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, IDOK); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(desk.StepsTimedOut());
    for (const auto& [key, value] : row.keys) EXPECT_EQ(Key(key.c_str()), value) << key;
  }

  // 使用代理 without a type: refused, the dialog stays, Cancel stores nothing.
  Config("<proxytype>1</proxytype><proxyaddress>10.1.1.1</proxyaddress>");
  const std::string before = folders.ReadData("res/config.data");
  CNetOptionDlg dialog;
  desk.Until([&] { return dialog.m_hWnd != nullptr; });
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kUseProxy); });
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kUseProxy); });
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, IDOK); });
  desk.Then([&] {
    EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
    ClickItem(desk, dialog.m_hWnd, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(desk.Boxes().size(), 1u);
  EXPECT_EQ(desk.Boxes()[0].text, u"请选择代理类型！");
  EXPECT_EQ(desk.Boxes()[0].caption, u"未选择代理类型");
  EXPECT_EQ(folders.ReadData("res/config.data"), before);
}

TEST_F(NetOptionTest, ProxyTestThroughRealProxies) {
  Config("<proxytype>-1</proxytype>");
  const std::string serverData = folders.ReadData("res/server.data");
  const std::string config = folders.ReadData("res/config.data");
  Open();
  // Directly: 使用代理 unchecked and no type.
  EXPECT_EQ(RunTest(0, 0), u"测试结果:成功。");
  EXPECT_EQ(folders.Server().Requests("v2bin").back().body.rfind("ver=" + std::string(kBuildText) + "&", 0), 0u);
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.v2bin = simhttp::SimV2bin::kNoSevList; });
  EXPECT_EQ(RunTest(0, 0), u"测试结果:失败。\r\n失败原因:获取服务器地址列表出错。");
  folders.Scenario([](simhttp::SimHttpScenario& s) {
    s.v2bin = simhttp::SimV2bin::kNormal;
    s.silent = {"v2bin"};
  });
  EXPECT_EQ(RunTest(0, 0, true), u"测试结果:失败。\r\n失败原因:连接代理服务器超时。");
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.silent.clear(); });
  if (nettest::Installed(nettest::kTinyproxy)) {
    auto tiny = nettest::StartTinyproxy(nettest::FreePort());
    ASSERT_TRUE(tiny->ready()) << tiny->Log();
    EXPECT_EQ(RunTest(kHttp, tiny->port()), u"测试结果:成功。") << tiny->Log();
  } else {
    ADD_FAILURE() << "tinyproxy is not installed";
  }
  if (nettest::Installed(nettest::kDanted)) {
    auto dante = nettest::StartDante(nettest::FreePort());
    ASSERT_TRUE(dante->ready()) << dante->Log();
    EXPECT_EQ(RunTest(kSocks4, dante->port()), u"测试结果:成功。") << dante->Log();
    EXPECT_EQ(RunTest(kSocks5, dante->port()), u"测试结果:成功。") << dante->Log();
  } else {
    ADD_FAILURE() << "danted is not installed";
  }
  EXPECT_EQ(RunTest(kSocks5, nettest::FreePort()), u"测试结果:失败。\r\n失败原因:连接代理服务器出错。");
  // The test writes no file, and Cancel after it stores nothing.
  ClickItem(desk, dlg.m_hWnd, IDCANCEL);
  EXPECT_EQ(folders.ReadData("res/server.data"), serverData);
  EXPECT_FALSE(folders.DataExists("res/v2bin.data"));
  EXPECT_EQ(folders.ReadData("res/config.data"), config);
}

TEST_F(NetOptionTest, ASecondTestAndTheDialogsEndAbandonTheRunningOne) {
  Config("<proxytype>-1</proxytype>");
  Open();
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.silent = {"v2bin"}; });
  ClickItem(desk, dlg.m_hWnd, kTest);
  const int first = dlg.TestRequest();
  ASSERT_NE(first, 0);
  ASSERT_TRUE(desk.RunUntil([&] { return folders.Server().Requests("v2bin").size() == 1; }, kWaitMs));
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.silent.clear(); });
  ClickItem(desk, dlg.m_hWnd, kTest);
  EXPECT_NE(dlg.TestRequest(), first);
  ASSERT_TRUE(desk.RunUntil([&] { return !desk.Boxes().empty(); }, kWaitMs));
  EXPECT_EQ(desk.Boxes()[0].text, u"测试结果:成功。");
  // A held test ends with the dialog: no box, no callback afterwards.
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.silent = {"v2bin"}; });
  ClickItem(desk, dlg.m_hWnd, kTest);
  ASSERT_TRUE(desk.RunUntil([&] { return folders.Server().Requests("v2bin").size() == 3; }, kWaitMs));
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.TestRequest(), 0);
  folders.Server().Stop();  // releases the held reply
  desk.RunUntil([] { return CountHttpRequestsForTesting() == 0; }, kWaitMs);
  desk.RunUntilIdle();
  EXPECT_EQ(desk.Boxes().size(), 1u);
}

TEST_F(NetOptionTest, LoginLinkOpensTheDialog) {
  Config("");
  desk.Until([] { return ::FindWindowW(nullptr, u"通讯设置") != nullptr; });
  desk.Then([] { ::PostMessageW(::FindWindowW(nullptr, u"通讯设置"), WM_COMMAND, IDCANCEL, 0); });
  RunNetworkOptions();
  EXPECT_FALSE(desk.StepsTimedOut());
}

}  // namespace

}  // namespace net_option_dialog_test
