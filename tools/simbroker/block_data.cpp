#include "tools/simbroker/block_data.h"

#include "tools/simbroker/data_text.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace simbroker {

namespace {

bool ParseBlockLine(const std::vector<std::string>& f, BlockDef* block) {
  if (f.size() != 6) return false;
  int64_t category = 0;
  if (!WholeNumber(f[1], &category)) return false;
  if (category != kIndustryBlocks && category != kRegionBlocks && category != kConceptBlocks) return false;
  block->category = static_cast<int>(category);
  block->code = f[2];
  block->name = f[3];
  if (block->code.size() != 6 || block->name.empty() || block->name.size() > 24) return false;
  if (!WholeNumber(f[4], &block->memberListId) || block->memberListId <= 0) return false;
  char* end = nullptr;
  block->baseLevel = std::strtod(f[5].c_str(), &end);
  return end && *end == '\0' && block->baseLevel > 0;
}

}  // namespace

bool ParseBlockSet(const std::string& text, BlockSet* out, std::string* error) {
  *out = BlockSet{};
  std::map<std::pair<int, std::string>, size_t> byName;  // category and name -> block
  std::set<std::string> codes;
  std::set<int64_t> ids;
  std::set<std::pair<int, std::string>> stocks;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why + ": " + line;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitFields(line, '|');
    if (f[0] == "@block") {
      BlockDef block;
      if (!ParseBlockLine(f, &block)) return fail("bad block");
      if (!codes.insert(block.code).second) return fail("code used twice");
      if (!ids.insert(block.memberListId).second) return fail("member-list id used twice");
      if (!byName.emplace(std::make_pair(block.category, block.name), out->blocks.size()).second)
        return fail("name used twice");
      out->blocks.push_back(block);
      continue;
    }
    // market|code|industry|region|concepts
    if (f.size() != 5) return fail("bad stock");
    int64_t market = 0;
    if (!WholeNumber(f[0], &market) || market <= 0 || f[1].size() != 6) return fail("bad stock");
    const std::pair<int, std::string> stock(static_cast<int>(market), f[1]);
    if (!stocks.insert(stock).second) return fail("stock named twice");
    std::vector<std::pair<int, std::string>> joins = {{kIndustryBlocks, f[2]}, {kRegionBlocks, f[3]}};
    const std::vector<std::string> concepts = f[4].empty() ? std::vector<std::string>{} : SplitFields(f[4], ',');
    if (concepts.size() > 3) return fail("more than three concepts");
    for (const std::string& c : concepts) joins.push_back({kConceptBlocks, c});
    std::set<size_t> joined;
    for (const auto& join : joins) {
      const auto found = byName.find(join);
      if (found == byName.end()) return fail("no " + std::to_string(join.first) + " block " + join.second);
      if (!joined.insert(found->second).second) return fail("block named twice");
      out->blocks[found->second].members.push_back(stock);
    }
  }
  return true;
}

bool LoadBlockSet(const std::string& path, BlockSet* out, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  return ParseBlockSet(text.str(), out, error);
}

std::string DefaultBlockSetPath() { return ORV_BLOCK_SET; }

}  // namespace simbroker
