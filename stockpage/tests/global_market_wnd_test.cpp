// The world-index panel: head tables, the up flags with the two special
// names, the hover boxes and lines, replies that change nothing, the panel
// fed from simbroker's "PCGlobalIndex" service on HTTP threads, and a
// snapshot with a hovered marker.
#include "foundation/http_request.h"
#include "marketdata/world_markets.h"
#include "stockpage/global_market_wnd.h"
#include "stockpage/tests/panels_test_support.h"
#include "tools/simbroker/http/sim_http_services.h"
#include "tools/simbroker/http/sim_http_world_index.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <thread>

namespace global_market_wnd_test {

using namespace board_test;
using namespace panel_test;

namespace {

const char kHead[] =
    R"("head":[{"label":"名称"},{"label":"市场ID"},{"label":"当前价"},{"label":"涨跌"},{"label":"涨跌幅"}])";

std::string Reply(const std::string& body) { return std::string("{") + kHead + ",\"body\":[" + body + "]}"; }

class WorldIndex : public PanelFixture<Recording<CGlobalMarketWnd>> {
 protected:
  // The panel loads its pictures ("res\\...", from the program folder)
  // when it is made.
  void SetUp() override {
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(ORV_BINARY_DIR);
    PanelFixture::SetUp();
  }
  void TearDown() override {
    PanelFixture::TearDown();
    std::filesystem::current_path(previousFolder_);
  }
  std::filesystem::path previousFolder_;
  // A 415-pixel map: client 417 wide (map rectangle 1 .. 416).
  void MakePanel() { Make(417, 260); }
  bool Up(int id) {
    for (const GlobalMarketEntry& m : view->Markers())
      if (m.marketId == id) return m.up != 0;
    ADD_FAILURE() << "no marker " << id;
    return false;
  }
  int MarkerIndex(int id) {
    const std::vector<GlobalMarketEntry> markers = view->Markers();
    for (size_t i = 0; i < markers.size(); ++i)
      if (markers[i].marketId == id) return static_cast<int>(i);
    return -1;
  }
  void Hover(int id) {
    const RECT box = view->MarkerBox(MarkerIndex(id));
    desk->MoveMouse(view->m_hWnd, box.left + 2, box.top + 2);
    desk->RunUntilIdle();
  }
  // The texts drawn in hover lines (the white boxes below the map's top).
  std::vector<std::u16string> LineNames() {
    std::vector<std::u16string> names;
    const int cell = view->CellWidth();
    for (const TextCall& c : Calls())
      if (c.rect.left == 0 && c.rect.right == cell && c.alignment == 0 && c.color == 0) names.push_back(c.text);
    return names;
  }
};

TEST_F(WorldIndex, HeadLabelsLocateColumnsInAnyOrder) {
  MakePanel();
  const struct {
    const char* head;
    const char* row;
    const char16_t* name;
    int id;
    const char16_t* price;
    const char16_t* change;
    const char16_t* percent;
  } cases[] = {
      {R"([{"label":"名称"},{"label":"市场ID"},{"label":"当前价"},{"label":"涨跌"},{"label":"涨跌幅"}])",
       R"(["恒生指数","32","17500.00","-12.50","-0.07"])", u"恒生指数", 32, u"17500.00", u"-12.50", u"-0.07%"},
      // "涨跌" before "涨跌幅" and after it: never taken for the percentage.
      {R"([{"label":"涨跌幅"},{"label":"当前价"},{"label":"名称"},{"label":"涨跌"},{"label":"市场ID"}])",
       R"(["-0.07","17500.00","恒生指数","-12.50","32"])", u"恒生指数", 32, u"17500.00", u"-12.50", u"-0.07%"},
      // A head element without "label" still counts; partial labels match.
      {R"([{"x":1},{"label":"名称"},{"label":"ID"},{"label":"价"},{"label":"跌"},{"label":"最新涨跌幅%"}])",
       R"(["skip","恒生指数","32","1.00","2.00","3.00"])", u"恒生指数", 32, u"1.00", u"2.00", u"3.00%"},
      // No head: rows with empty texts, the percentage without "%".
      {nullptr, R"(["恒生指数","32","1.00","2.00","3.00"])", u"", -1, u"", u"", u""},
  };
  for (const auto& c : cases) {
    const std::string text = c.head ? std::string("{\"head\":") + c.head + ",\"body\":[" + c.row + "]}"
                                    : std::string("{\"body\":[") + c.row + "]}";
    view->SetIndexData(text.c_str());
    const std::vector<GlobalMarketRow> rows = view->Rows();
    ASSERT_EQ(rows.size(), 1u) << text;
    EXPECT_EQ(rows[0].name, c.name) << text;
    EXPECT_EQ(rows[0].marketId, c.id) << text;
    EXPECT_EQ(rows[0].price, c.price) << text;
    EXPECT_EQ(rows[0].change, c.change) << text;
    EXPECT_EQ(rows[0].percent, c.percent) << text;
  }
}

TEST_F(WorldIndex, BadCellsAndMarketIds) {
  MakePanel();
  view->SetIndexData(Reply(R"(["a","abc"],["b","99999999999","x"],["c",{"v":1}],["d","32x"],["e",7],["f"],"g",[])").c_str());
  const std::vector<GlobalMarketRow> rows = view->Rows();
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].marketId, 0);           // no digits
  EXPECT_EQ(rows[1].marketId, INT32_MAX);   // beyond 32 bits: clamped
  EXPECT_EQ(rows[2].marketId, -1);          // not a text: not set
  EXPECT_EQ(rows[3].marketId, 32);          // leading digits
  EXPECT_EQ(rows[4].marketId, 7);           // a number cell has its text
  EXPECT_EQ(rows[5].marketId, -1);          // shorter than the columns
  EXPECT_EQ(rows[6].name, u"");             // a row that is no array
  // A head or body of the wrong type.
  view->SetIndexData(R"({"head":"名称","body":{"a":1}})");
  EXPECT_TRUE(view->Rows().empty());
}

TEST_F(WorldIndex, ChangeSignSetsTheMarkersOfItsId) {
  MakePanel();
  const struct {
    const char* rows;
    int id;
    bool up;
  } cases[] = {
      {R"(["恒生指数","32","1","-12.5","-1"])", 32, false},
      {R"(["恒生指数","32","1","0.00","0"])", 32, true},
      {R"(["恒生指数","32","1","-0.01","0"])", 32, false},
      {R"(["恒生指数","32","1","abc","0"])", 32, true},
      {R"(["恒生指数","32","1","","0"])", 32, true},
      // Only 纳斯达克 sets the id-33 markers, only 深证成指 the id-31 ones.
      {R"(["道琼斯","33","1","-5","-1"],["纳斯达克","33","1","3","1"],["标普500","33","1","-5","-1"])", 33, true},
      {R"(["道琼斯","33","1","5","1"],["纳斯达克","33","1","-3","-1"])", 33, false},
      {R"(["上证指数","31","1","-5","-1"],["深证成指","31","1","2","1"])", 31, true},
      {R"(["上证指数","31","1","5","1"],["深证成指","31","1","-2","-1"])", 31, false},
  };
  for (const auto& c : cases) {
    view->SetIndexData(Reply(c.rows).c_str());
    EXPECT_EQ(Up(c.id), c.up) << c.rows;
  }
  // A 33 row without the special name leaves the flag where it was.
  view->SetIndexData(Reply(R"(["道琼斯","33","1","9","1"])").c_str());
  EXPECT_FALSE(Up(33));
}

TEST_F(WorldIndex, HoverBoxesAndLines) {
  MakePanel();
  const RECT map = view->MapRect();
  EXPECT_EQ(map.right - map.left, 415);
  EXPECT_EQ(view->CellWidth(), 100);
  // A marker box is its scaled position with the down picture's size.
  const int china = MarkerIndex(31);
  const RECT box = view->MarkerBox(china);
  EXPECT_EQ(box.left, static_cast<int>(468 * 415.0 / 600));
  EXPECT_EQ(box.top, static_cast<int>(31 + 86 * 228.0 / 300));
  EXPECT_EQ(box.right - box.left, 10);
  EXPECT_EQ(box.bottom - box.top, 10);

  // No rows: no hover.
  Hover(33);
  EXPECT_EQ(view->HoveredId(), -1);

  view->SetIndexData(Reply(R"(["道琼斯","33","38000","-5","-0.01"],["纳斯达克","33","15000","3","0.02"],)"
                           R"(["恒生指数","32","17500","1","0.01"],["无ID","","1","1","1"])")
                         .c_str());
  Hover(33);
  EXPECT_EQ(view->HoveredId(), 33);
  EXPECT_EQ(LineNames(), (std::vector<std::u16string>{u"道琼斯", u"纳斯达克"}));
  // Colours by the percentage; captions and values in their cells.
  const std::vector<TextCall> calls = Calls();
  const TextCall* fall = Find(calls, u"-0.01%");
  const TextCall* rise = Find(calls, u"0.02%");
  ASSERT_TRUE(fall && rise);
  EXPECT_EQ(fall->color, CGlobalMarketWnd::kFallColor);
  EXPECT_EQ(rise->color, CGlobalMarketWnd::kRiseColor);
  EXPECT_EQ(fall->rect.left, 3 * 105);
  EXPECT_EQ(fall->rect.right, 3 * 105 + 100);
  EXPECT_EQ(fall->rect.top, map.top + 1);
  EXPECT_EQ(rise->rect.top, map.top + 17);
  EXPECT_EQ(All(calls, u"最新指数").size(), 2u);
  EXPECT_EQ(All(calls, u"▼").size(), 1u);
  EXPECT_EQ(All(calls, u"▲").size(), 1u);

  // Leaving every marker keeps the last id.
  desk->MoveMouse(view->m_hWnd, 5, 250);
  desk->RunUntilIdle();
  EXPECT_EQ(view->HoveredId(), 33);
  // A market no row carries shows no line; the row without a market id
  // (market id 0 from its empty cell) matches no marker.
  Hover(37);
  EXPECT_EQ(view->HoveredId(), 37);
  EXPECT_TRUE(LineNames().empty());

  // Left and top inclusive, right and bottom exclusive.
  const RECT hk = view->MarkerBox(MarkerIndex(32));
  desk->MoveMouse(view->m_hWnd, hk.right, hk.bottom - 1);
  desk->RunUntilIdle();
  EXPECT_EQ(view->HoveredId(), 37);
  desk->MoveMouse(view->m_hWnd, hk.left, hk.top);
  desk->RunUntilIdle();
  EXPECT_EQ(view->HoveredId(), 32);
}

TEST_F(WorldIndex, RowWithoutMarketIdColumnMatchesNothing) {
  MakePanel();
  view->SetIndexData(R"({"head":[{"label":"名称"},{"label":"涨跌"}],"body":[["恒生指数","-3"]]})");
  ASSERT_EQ(view->Rows().size(), 1u);
  EXPECT_EQ(view->Rows()[0].marketId, -1);
  for (const GlobalMarketEntry& m : view->Markers()) EXPECT_TRUE(m.up) << m.marketId;
  Hover(32);
  EXPECT_TRUE(LineNames().empty());
}

TEST_F(WorldIndex, MarkerBoxScalesWithTheMap) {
  Make(602, 332);  // the map at its picture's size
  const RECT box = view->MarkerBox(MarkerIndex(41));
  EXPECT_EQ(box.left, 550);
  EXPECT_EQ(box.top, 31 + 204);
  view->SetWindowPos(nullptr, 0, 0, 302, 182, SWP_NOZORDER | SWP_NOMOVE);
  desk->RunUntilIdle();
  const RECT half = view->MarkerBox(MarkerIndex(41));
  EXPECT_EQ(half.left, 275);
  EXPECT_EQ(half.top, 31 + 102);
  EXPECT_EQ(half.right - half.left, 10);
}

TEST_F(WorldIndex, NotJsonChangesNothing) {
  MakePanel();
  view->SetIndexData(Reply(R"(["恒生指数","32","1","-3","-1"])").c_str());
  Hover(32);
  for (const char* text : {"服务暂停<html>", "", "{\"head\":[", "[1,2]"}) {
    view->SetIndexData(text);
    ASSERT_EQ(view->Rows().size(), 1u) << text;
    EXPECT_FALSE(Up(32));
    EXPECT_EQ(LineNames(), std::vector<std::u16string>{u"恒生指数"});
  }
  view->SetIndexData(nullptr);
  EXPECT_EQ(view->Rows().size(), 1u);
}

TEST_F(WorldIndex, TitleLegendAndSnapshot) {
  MakePanel();
  view->SetIndexData(simhttp::BuildGlobalIndexReply(3, simhttp::SimGlobalIndex::kNormal).c_str());
  Save("world_index");
  Hover(31);
  const std::vector<TextCall> calls = Calls();
  const TextCall* title = Find(calls, u"全球指数");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->color, CGlobalMarketWnd::kTitleColor);
  EXPECT_EQ(title->rect.left, 21);
  ASSERT_NE(Find(calls, u"涨"), nullptr);
  ASSERT_NE(Find(calls, u"跌"), nullptr);
  EXPECT_EQ(LineNames(), (std::vector<std::u16string>{u"上证指数", u"深证成指", u"沪深300"}));
  const QImage img = Paint();
  EXPECT_EQ(PixelRgb(img, 100, 10), CGlobalMarketWnd::kStripColor);
  EXPECT_EQ(PixelRgb(img, 0, 100), CGlobalMarketWnd::kFrameColor);
  EXPECT_EQ(PixelRgb(img, 100, 29), 0x728FB2u);
  EXPECT_EQ(PixelRgb(img, 100, 30), 0xFFFFFFu);
  Save("world_index_hover");
}

// --- fed by the service -----------------------------------------------------

struct Feed {
  CGlobalMarketWnd* panel = nullptr;
  std::mutex lock;
  std::condition_variable done;
  int replies = 0;
  std::string last;
};

void OnReply(HttpRequest*, void* user, const char* body, int length, int status) {
  auto* feed = static_cast<Feed*>(user);
  if (status == kHttpProgress) return;
  std::string text = status == kHttpCompleted && body ? std::string(body, static_cast<size_t>(length)) : "";
  if (!text.empty()) feed->panel->SetIndexData(text.c_str());
  std::lock_guard<std::mutex> hold(feed->lock);
  feed->last = text;
  ++feed->replies;
  feed->done.notify_all();
}

// The up flag each market's served change gives (31 and 33 by their
// special rows), read from the reply with another JSON reader.
std::map<int, bool> ServedUp(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text);
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < j["head"].size(); ++i) column[j["head"][i]["label"].get<std::string>()] = i;
  std::map<int, bool> up;
  for (const auto& row : j["body"]) {
    const int id = std::stoi(row[column["市场ID"]].get<std::string>());
    const std::string name = row[column["名称"]].get<std::string>();
    if ((id == 31 && name != "深证成指") || (id == 33 && name != "纳斯达克")) continue;
    up[id] = std::stod(row[column["涨跌"]].get<std::string>()) >= 0;
  }
  return up;
}

class WorldIndexServed : public WorldIndex {
 protected:
  std::unique_ptr<simhttp::SimHttpServer> server;
  Feed feed;
  void StartServer(simhttp::SimGlobalIndex mode) {
    simhttp::SimHttpOptions options;
    options.port = 0;
    server = std::make_unique<simhttp::SimHttpServer>(options);
    simhttp::SimHttpScenario s;
    s.globalIndex = mode;
    server->SetScenario(s);
    ASSERT_EQ(server->Start(), 1);
    feed.panel = view.get();
  }
  void TearDown() override {
    if (server) server->Stop();
    WorldIndex::TearDown();
  }
  int Fetch() {
    const std::string address = server->BaseUrl() + "/globalindex";
    return StartHttpRequest(address.c_str(), nullptr, 0, nullptr, OnReply, &feed);
  }
  bool WaitReplies(int n) {
    std::unique_lock<std::mutex> hold(feed.lock);
    return feed.done.wait_for(hold, std::chrono::seconds(60), [&] { return feed.replies >= n; });
  }
  // The colour of a pixel where the up and down pictures differ, for each.
  void MarkerProbe(int* dx, int* dy, uint32_t* upColour, uint32_t* downColour) {
    const QImage upImage(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/res/world_up.png"));
    const QImage downImage(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/res/world_down.png"));
    ASSERT_FALSE(upImage.isNull());
    for (int y = 0; y < upImage.height(); ++y)
      for (int x = 0; x < upImage.width(); ++x) {
        const uint32_t u = PixelRgb(upImage, x, y), d = PixelRgb(downImage, x, y);
        if (u != d && u != 0xFFFFFF && d != 0xFFFFFF) {
          *dx = x, *dy = y, *upColour = u, *downColour = d;
          return;
        }
      }
    FAIL() << "the marker pictures do not differ";
  }
  void CheckMarkersFollow(const std::string& text) {
    int dx = 0, dy = 0;
    uint32_t upColour = 0, downColour = 0;
    MarkerProbe(&dx, &dy, &upColour, &downColour);
    const std::map<int, bool> served = ServedUp(text);
    ASSERT_EQ(served.size(), std::size(world_markets::kMarkets));
    const QImage img = Paint();
    for (const auto& [id, up] : served) {
      const RECT box = view->MarkerBox(MarkerIndex(id));
      EXPECT_EQ(PixelRgb(img, box.left + dx, box.top + dy), up ? upColour : downColour) << id;
      EXPECT_EQ(Up(id), up) << id;
    }
  }
};

TEST_F(WorldIndexServed, MarkersFollowTheServedChanges) {
  MakePanel();
  StartServer(simhttp::SimGlobalIndex::kNormal);
  for (int round = 1; round <= 3; ++round) {
    ASSERT_GT(Fetch(), 0);
    ASSERT_TRUE(WaitReplies(round));
    std::string text;
    {
      std::lock_guard<std::mutex> hold(feed.lock);
      text = feed.last;
    }
    ASSERT_FALSE(text.empty());
    CheckMarkersFollow(text);
  }
  // Every index of the table is listed.
  size_t indexes = 0;
  for (const auto& m : world_markets::kMarkets)
    for (const char* row : m.rows) indexes += row != nullptr;
  EXPECT_EQ(view->Rows().size(), indexes);
}

TEST_F(WorldIndexServed, ShuffledHeadAndServedFaults) {
  MakePanel();
  StartServer(simhttp::SimGlobalIndex::kShuffled);
  ASSERT_GT(Fetch(), 0);
  ASSERT_TRUE(WaitReplies(1));
  CheckMarkersFollow(feed.last);
  const std::vector<GlobalMarketRow> rows = view->Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].name, u"上证指数");
  EXPECT_EQ(rows[0].marketId, 31);
  EXPECT_EQ(rows[0].percent.back(), u'%');

  // Not JSON: the rows stay.
  simhttp::SimHttpScenario s;
  s.globalIndex = simhttp::SimGlobalIndex::kNotJson;
  server->SetScenario(s);
  ASSERT_GT(Fetch(), 0);
  ASSERT_TRUE(WaitReplies(2));
  EXPECT_EQ(view->Rows().size(), rows.size());
  // No market-id column: every row's id is -1.
  s.globalIndex = simhttp::SimGlobalIndex::kNoMarketId;
  server->SetScenario(s);
  ASSERT_GT(Fetch(), 0);
  ASSERT_TRUE(WaitReplies(3));
  for (const GlobalMarketRow& r : view->Rows()) EXPECT_EQ(r.marketId, -1);
  // No head: empty texts.
  s.globalIndex = simhttp::SimGlobalIndex::kNoHead;
  server->SetScenario(s);
  ASSERT_GT(Fetch(), 0);
  ASSERT_TRUE(WaitReplies(4));
  ASSERT_EQ(view->Rows().size(), rows.size());
  EXPECT_EQ(view->Rows()[0].name, u"");
  EXPECT_EQ(view->Rows()[0].percent, u"");
}

TEST_F(WorldIndexServed, RepliesOnHttpThreadsWhileTheMouseMovesAndPaints) {
  MakePanel();
  StartServer(simhttp::SimGlobalIndex::kNormal);
  const std::vector<GlobalMarketEntry> markers = view->Markers();
  std::vector<int> ids;
  const auto start = std::chrono::steady_clock::now();
  int sent = 0;
  for (int i = 0; i < 40; ++i) {
    while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(20 * i)) {
      const RECT box = view->MarkerBox(i % static_cast<int>(markers.size()));
      desk->MoveMouse(view->m_hWnd, box.left + 1, box.top + 1);
      desk->RunUntilIdle();
      Paint();
    }
    const int id = Fetch();
    ASSERT_GT(id, 0);
    ids.push_back(id);
    ++sent;
  }
  EXPECT_TRUE(WaitReplies(sent));
  for (int id : ids) AbandonHttpRequest(id);
  EXPECT_FALSE(view->Rows().empty());
}

}  // namespace

}  // namespace global_market_wnd_test
