// A request of the market-data wire as the server's parser hands it on, for
// the tests that call the reply builders without a socket.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/simbroker/market_requests.h"

namespace simbroker {

// A parsed request of the given type on connection 1, sequence 7, for one
// stock (code and market) with its numbers, byte list and field ids.
inline JournalEntry ParsedRequest(int type, const std::string& code, int market, std::vector<int64_t> numbers,
                                  std::vector<int> byteList, std::vector<int> fieldIds = {}) {
  JournalEntry e;
  e.kind = 2;
  e.type = type;
  e.connection = 1;
  e.sequence = 7;
  e.parsed.code = code;
  e.parsed.market = market;
  e.parsed.numbers = std::move(numbers);
  e.parsed.byteList = std::move(byteList);
  e.parsed.fieldIds = std::move(fieldIds);
  e.parsedOk = true;
  return e;
}

}  // namespace simbroker
