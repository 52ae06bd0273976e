#include "tools/simbroker/http/sim_http_world_index.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "marketdata/world_markets.h"

namespace simhttp {

namespace {

// A small deterministic hash of (row, step) into [-1, 1).
double Unit(int row, int step) {
  uint64_t x = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(row) * 0x100000001B3ull) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(step)) << 32);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return static_cast<double>(x % 20001) / 10000.0 - 1.0;
}

std::string Fixed2(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

std::atomic<int> gStep{0};

}  // namespace

int NextGlobalIndexStep() { return gStep.fetch_add(1); }

std::string BuildGlobalIndexReply(int step, SimGlobalIndex mode) {
  if (mode == SimGlobalIndex::kNotJson) return "服务暂停<html>";
  // Columns as served: name, market id, price, change, percentage.
  std::vector<int> order = {0, 1, 2, 3, 4};
  if (mode == SimGlobalIndex::kShuffled) order = {4, 2, 0, 3, 1};
  if (mode == SimGlobalIndex::kNoMarketId) order = {0, 2, 3, 4};
  static const char* const kLabels[5] = {"名称", "市场ID", "当前价", "涨跌", "涨跌幅"};
  std::string j = "{";
  if (mode != SimGlobalIndex::kNoHead) {
    j += "\"head\":[";
    for (size_t c = 0; c < order.size(); ++c) {
      if (c) j += ",";
      j += std::string("{\"label\":\"") + kLabels[order[c]] + "\"}";
    }
    j += "],";
  }
  j += "\"body\":[";
  int row = 0;
  bool first = true;
  for (const world_markets::Market& m : world_markets::kMarkets) {
    for (int r = 0; r < 3 && m.rows[r]; ++r, ++row) {
      const double base = m.base[r];
      // The walk: the change of this step is the sum of the steps' moves up
      // to now, kept within 3 % of the base.
      double change = 0;
      for (int k = 0; k <= step % 64; ++k) change += Unit(row, k + (step / 64) * 64) * base * 0.004;
      if (change > base * 0.03) change = base * 0.03;
      if (change < -base * 0.03) change = -base * 0.03;
      const std::string cells[5] = {m.rows[r], std::to_string(m.id), Fixed2(base + change), Fixed2(change),
                                    Fixed2(change / base * 100.0)};
      j += first ? "[" : ",[";
      first = false;
      for (size_t c = 0; c < order.size(); ++c) {
        if (c) j += ",";
        j += "\"" + cells[order[c]] + "\"";
      }
      j += "]";
    }
  }
  j += "]}";
  return j;
}

}  // namespace simhttp
