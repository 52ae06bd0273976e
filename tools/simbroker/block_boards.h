// The market's blocks as the HTTP side's board configuration names them: each
// block a board of its member codes under its member-list id, with its own
// code as the board's index entry in the market the blocks quote in.
#pragma once

#include <vector>

#include "tools/simbroker/block_data.h"
#include "tools/simbroker/http/sim_http_content.h"

namespace simbroker {

inline std::vector<simhttp::SimBoard> BlockBoards(const BlockSet& set) {
  std::vector<simhttp::SimBoard> boards;
  for (const BlockDef& def : set.blocks) {
    simhttp::SimBoard b;
    b.id = def.memberListId;
    b.code = def.code;
    b.market = kBlockMarket;
    b.name = def.name;
    for (const auto& member : def.members) b.members.push_back(member.second);
    boards.push_back(std::move(b));
  }
  return boards;
}

}  // namespace simbroker
