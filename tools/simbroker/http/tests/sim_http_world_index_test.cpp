// The "PCGlobalIndex" service: listed in the server directory and --help,
// one text row per index of the shared market table, the walk moving from
// reply to reply, and every scenario switch (with gzip).
#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "marketdata/world_markets.h"
#include "tools/simbroker/http/sim_http_cli.h"
#include "tools/simbroker/http/tests/sim_http_test_support.h"

namespace sim_http_world_index_test {

namespace {

class SimWorldIndex : public SimHttpFixture {};

TEST_F(SimWorldIndex, ListsEveryMarketWithTextCells) {
  EXPECT_NE(BuildServerDirectory(server_->Layout(), 0).find("<PCGlobalIndex>" + server_->BaseUrl(0) + "/globalindex<"),
            std::string::npos);
  EXPECT_NE(HttpUsageText().find("/globalindex"), std::string::npos);
  EXPECT_NE(HttpUsageText().find("--global-index=normal|shuffled|no-head|no-market-id|not-json"), std::string::npos);

  const std::string first = Get("/globalindex");
  const nlohmann::json j = nlohmann::json::parse(first);
  std::vector<std::string> labels;
  for (const auto& h : j["head"]) labels.push_back(h["label"].get<std::string>());
  EXPECT_EQ(labels, (std::vector<std::string>{"名称", "市场ID", "当前价", "涨跌", "涨跌幅"}));
  std::map<int, std::vector<std::string>> served;
  for (const auto& row : j["body"]) {
    ASSERT_EQ(row.size(), 5u);
    for (const auto& cell : row) ASSERT_TRUE(cell.is_string());
    const std::string percent = row[4].get<std::string>();
    EXPECT_EQ(percent.find('%'), std::string::npos);
    // Price, change and percentage agree.
    const double price = std::stod(row[2].get<std::string>()), change = std::stod(row[3].get<std::string>());
    EXPECT_NEAR(std::stod(percent), change / (price - change) * 100, 0.01);
    served[std::stoi(row[1].get<std::string>())].push_back(row[0].get<std::string>());
  }
  for (const world_markets::Market& m : world_markets::kMarkets) {
    std::vector<std::string> names;
    for (const char* r : m.rows)
      if (r) names.push_back(r);
    EXPECT_EQ(served[m.id], names) << m.id;
  }
  EXPECT_EQ(served[31][1], "深证成指");
  EXPECT_EQ(served[33][1], "纳斯达克");
  // The next reply has moved on; the same step gives the same text.
  EXPECT_NE(Get("/globalindex"), first);
  EXPECT_EQ(BuildGlobalIndexReply(5, SimGlobalIndex::kNormal), BuildGlobalIndexReply(5, SimGlobalIndex::kNormal));
}

TEST_F(SimWorldIndex, Scenarios) {
  SimHttpScenario s;
  s.globalIndex = SimGlobalIndex::kShuffled;
  Set(s);
  nlohmann::json j = nlohmann::json::parse(Get("/globalindex"));
  std::vector<std::string> labels;
  for (const auto& h : j["head"]) labels.push_back(h["label"].get<std::string>());
  EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()),
            (std::set<std::string>{"名称", "市场ID", "当前价", "涨跌", "涨跌幅"}));
  EXPECT_NE(labels[0], "名称");
  const size_t nameColumn = static_cast<size_t>(std::find(labels.begin(), labels.end(), "名称") - labels.begin());
  EXPECT_EQ(j["body"][0][nameColumn], "上证指数");

  s.globalIndex = SimGlobalIndex::kNoHead;
  Set(s);
  j = nlohmann::json::parse(Get("/globalindex"));
  EXPECT_FALSE(j.contains("head"));
  EXPECT_EQ(j["body"][0].size(), 5u);

  s.globalIndex = SimGlobalIndex::kNoMarketId;
  Set(s);
  j = nlohmann::json::parse(Get("/globalindex"));
  EXPECT_EQ(j["head"].size(), 4u);
  EXPECT_EQ(j["body"][0].size(), 4u);
  for (const auto& h : j["head"]) EXPECT_NE(h["label"], "市场ID");

  s.globalIndex = SimGlobalIndex::kNotJson;
  Set(s);
  EXPECT_FALSE(nlohmann::json::accept(Get("/globalindex")));

  s.globalIndex = SimGlobalIndex::kNormal;
  s.homeGzip = true;
  Set(s);
  EXPECT_TRUE(nlohmann::json::accept(GunzipText(Get("/globalindex"))));

  SimHttpOptions options;
  SimHttpScenario parsed;
  SimHttpCommand command;
  std::string error;
  ASSERT_EQ(1, ParseHttpCommandLine({"--global-index=no-market-id"}, &options, &parsed, &command, &error)) << error;
  EXPECT_EQ(parsed.globalIndex, SimGlobalIndex::kNoMarketId);
  EXPECT_EQ(0, ParseHttpCommandLine({"--global-index=sideways"}, &options, &parsed, &command, &error));
}

}  // namespace

}  // namespace sim_http_world_index_test
