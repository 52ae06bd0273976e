// "PCGlobalIndex": the world indexes of the home page's map.
//
//   GET /globalindex  {"head":[{"label":"名称"},{"label":"市场ID"},
//                      {"label":"当前价"},{"label":"涨跌"},{"label":"涨跌幅"}],
//                      "body":[["上证指数","31","3051.20","1.20","0.04"],...]}
// One row per index of the shared market table (marketdata/world_markets.h),
// every cell a text, the percentage without "%". Each reply moves the values
// one step of a seeded walk around the markets' base prices, so changes of
// both signs appear and differ from reply to reply.
#pragma once

#include <string>

namespace simhttp {

enum class SimGlobalIndex {
  kNormal,
  kShuffled,     // the head's labels (and the cells with them) in another order
  kNoHead,       // no "head" member
  kNoMarketId,   // neither the market-id label nor its cells
  kNotJson,      // a text that is not JSON
};

// The reply at step `step` of the walk (the same step gives the same text).
std::string BuildGlobalIndexReply(int step, SimGlobalIndex mode);

// The next step of the walk, counted over the whole process.
int NextGlobalIndexStep();

}  // namespace simhttp
