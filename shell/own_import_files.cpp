#include "shell/own_import_files.h"

#include <cstring>
#include <string_view>

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The market of a ZXG.blk line with '#', 0 when the prefix ends the reading.
int NadrelPrefixMarket(std::string_view prefix) {
  if (prefix == "27" || prefix == "31") return 3;
  if (prefix == "47") return 4;
  return 0;
}

int ThsPrefixMarket(std::string_view prefix) {
  if (prefix == "17" || prefix == "18" || prefix == "19" || prefix == "20") return 1;
  if (prefix == "33" || prefix == "34" || prefix == "35" || prefix == "36") return 2;
  if (prefix == "-79" || prefix == "-80") return 3;
  if (prefix == "-127") return 4;
  return 0;
}

}  // namespace

int ReadNadrelList(const char* data, size_t size, std::vector<ImportedStock>* stocks) {
  if (data == nullptr || size < 7) return -1;
  const std::string_view text(data, size);
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A short first line is the file's header; empty lines carry nothing.
    // Later "prefix#code" lines may be short ("27#700").
    const bool header = first && line.size() < 7;
    first = false;
    if (header || line.empty()) continue;
    const size_t hash = line.find('#');
    if (hash == std::string_view::npos) {
      if (line.size() < 7) continue;  // no room for a market digit and six digits
      stocks->push_back({std::string(line.substr(1, 6)), line[0] == '1' ? 1 : 2});
      continue;
    }
    const int market = NadrelPrefixMarket(line.substr(0, hash));
    if (market == 0) break;
    stocks->push_back({std::string(line.substr(hash + 1)), market});
  }
  return 0;
}

int ReadDzhList(const char* data, size_t size, std::vector<ImportedStock>* stocks) {
  if (data == nullptr || size < 12) return -1;
  for (size_t at = 4; at + 12 <= size; at += 12) {
    const char* record = data + at;
    const std::string_view letters(record, 2);
    int market = 0;
    if (letters == "SH") market = 1;
    else if (letters == "SZ") market = 2;
    else if (letters == "HK") market = 3;
    else if (letters == "SF") market = 4;
    if (market == 0) continue;
    const char* codeStart = record + 2;
    const void* zero = std::memchr(codeStart, 0, 10);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - codeStart) : 10;
    std::string code(codeStart, length);
    if (!AllDigits(code)) continue;
    if (code.size() == 4) code.insert(code.begin(), '0');
    stocks->push_back({code, market});
  }
  return 0;
}

int ReadThsList(const char* data, size_t size, std::vector<ImportedStock>* stocks) {
  if (data == nullptr || size == 0) return -1;
  const std::string_view text(data, size);
  const size_t marker = text.find("21=");
  if (marker == std::string_view::npos) return -1;
  size_t pos = marker + 3;
  const size_t lineEnd = text.find_first_of("\r\n", pos);
  while (pos < text.size()) {
    const size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) break;
    if (lineEnd != std::string_view::npos && comma > lineEnd) break;
    const std::string_view entry = text.substr(pos, comma - pos);
    pos = comma + 1;
    const size_t colon = entry.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view prefix = entry.substr(0, colon);
      std::string_view code = entry.substr(colon + 1);
      const int market = ThsPrefixMarket(prefix);
      if (market != 0) {
        if (prefix == "-79") {
          code.remove_prefix(code.size() < 2 ? code.size() : 2);
          stocks->push_back({"0" + std::string(code), market});
        } else {
          stocks->push_back({std::string(code), market});
        }
      }
    }
    // Without a line break after the list only one entry is read.
    if (lineEnd == std::string_view::npos) break;
  }
  return 0;
}
