// The browser view's script calls against a real page, in-process: texts go
// in as the function's arguments in their order and unchanged (quotes,
// backslashes, markup, Chinese), its return value comes back, and a name
// the page does not define, or a function that throws, is answered 0 with
// the result left alone.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/brisel_view.h"
#include "browser/tests/brisel_program_fixture.h"

namespace {

TEST(BriselViewScript, ArgumentsGoInAndTheResultComesBack) {
  ViewBench bench;
  ASSERT_EQ(bench.server.Start(), 1);
  simhttp::SimHttpServer& server = bench.server;
  CWnd& slot = bench.slot;
  Notify& notify = bench.notify;
  auto wait = [&](const std::function<bool()>& pred) { return bench.Wait(pred); };
  auto pings = [&] {
    std::vector<std::string> tags;
    for (const auto& r : server.Requests())
      if (r.path == "/test/ping") tags.push_back(r.query);
    return tags;
  };
  {
    BriselView view(false);
    ASSERT_TRUE(view.Attach(slot.GetSafeHwnd(), notify.GetSafeHwnd(), "about:blank", BriselRect{0, 0, 800, 600}));
    QVariant result(QStringLiteral("untouched"));
    EXPECT_EQ(view.CallScriptFunction(u"Join", {u"a"}, &result), 0) << "no page yet";

    const std::u16string address = Utf8ToWide(server.BaseUrl() + "/test/brisel.html");
    COPYDATASTRUCT record{BRISEL_COPY_NAVIGATE, static_cast<DWORD>(address.size() * 2),
                          const_cast<char16_t*>(address.data())};
    ::SendMessageW(view.ViewWindow(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    ASSERT_TRUE(wait([&] { return view.RunScriptCommand(u"Ping") == 1; }));

    // Arguments in, in their order, the result back.
    struct Row {
      std::vector<std::u16string> arguments;
      QString joined;
    };
    const Row rows[] = {
        {{u"甲", u"乙", u"丙"}, QStringLiteral("3:甲|乙|丙")},
        {{u"say \"hi\"", u"back\\slash", u"</script><b>"}, QStringLiteral("3:say \"hi\"|back\\slash|</script><b>")},
        {{u""}, QStringLiteral("1:")},
        {{}, QStringLiteral("0:")},
    };
    for (const Row& row : rows) {
      QVariant joined;
      EXPECT_EQ(view.CallScriptFunction(u"Join", row.arguments, &joined), 1) << row.joined.toStdString();
      EXPECT_EQ(joined.toString(), row.joined);
    }
    // A function of the page's own with one argument: it reaches the server.
    EXPECT_EQ(view.CallScriptFunction(u"Ping", {u"直接 & 调用"}), 1);
    const std::string tag = "tag=%E7%9B%B4%E6%8E%A5%20%26%20%E8%B0%83%E7%94%A8";
    EXPECT_TRUE(wait([&] { return !pings().empty() && pings().back() == tag; }))
        << (pings().empty() ? "" : pings().back());
    // A function that returns nothing gives an empty result.
    result = QVariant(QStringLiteral("untouched"));
    EXPECT_EQ(view.CallScriptFunction(u"FocusBody", {}, &result), 1);
    EXPECT_FALSE(result.isValid() && !result.isNull()) << result.toString().toStdString();

    // Missing, not a function, or throwing: 0, the result as it was.
    for (const char16_t* name : {u"NoSuchFunction", u"scriptLoaded", u"Throw", u""}) {
      result = QVariant(QStringLiteral("untouched"));
      EXPECT_EQ(view.CallScriptFunction(name, {u"x"}, &result), 0) << WideToUtf8(name);
      EXPECT_EQ(result.toString(), QStringLiteral("untouched")) << WideToUtf8(name);
    }
    EXPECT_EQ(view.RunScriptCommand(u"NoSuchFunction"), 0);
  }
}

}  // namespace
