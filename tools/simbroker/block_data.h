// The blocks of the simulated market (data/blocks.txt): industry, region and
// concept blocks, each an index of its member stocks, and the blocks every
// stock of the data set belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace simbroker {

constexpr int kIndustryBlocks = 1011;
constexpr int kRegionBlocks = 1010;
constexpr int kConceptBlocks = 1016;
// Every block quotes in this market, under its own code.
constexpr int kBlockMarket = 1;

struct BlockDef {
  int category = 0;          // 1011 industry, 1010 region, 1016 concept
  std::string code;          // 6 characters no stock uses
  std::string name;          // UTF-8, at most 24 bytes
  int64_t memberListId = 0;  // the type-40 list of its members
  double baseLevel = 0;      // the level it opens at
  std::vector<std::pair<int, std::string>> members;  // market and code, in file order
};

struct BlockSet {
  std::vector<BlockDef> blocks;  // in file order
};

// Parses the text; false (with *error set) at the first malformed line: a
// block line with a bad category, code, name, id or level, a duplicate code
// or id, a stock line naming an unknown block or a block of the wrong
// category, more than three concepts, or a stock named twice.
bool ParseBlockSet(const std::string& text, BlockSet* out, std::string* error);
bool LoadBlockSet(const std::string& path, BlockSet* out, std::string* error);
// The committed block file beside the data set.
std::string DefaultBlockSetPath();

}  // namespace simbroker
