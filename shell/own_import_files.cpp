#include "shell/own_import_files.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/kernel/kernel_utf.h"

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
          stocks->push_back({std::string("0").append(code), market});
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

// ---------------------------------------------------------------------------
// Wine registry files.

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool StartsWithNoCase(const std::u16string& text, const std::u16string& start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i)
    if (LowerAscii(text[i]) != LowerAscii(start[i])) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped text from at up to the unescaped close character; at is
// left after it. False when the line ends first. Escapes as Wine writes
// them: \\ \" \] \[, C escapes, \x with up to four hex digits (one UTF-16
// unit), up to three octal digits; other bytes are UTF-8.
bool ReadEscaped(std::string_view line, size_t* at, char close, std::u16string* out) {
  std::string raw;  // pending UTF-8 bytes
  auto flush = [&] {
    if (!raw.empty()) *out += Utf8ToWide(raw);
    raw.clear();
  };
  size_t i = *at;
  while (i < line.size()) {
    const char c = line[i++];
    if (c == close) {
      flush();
      *at = i;
      return true;
    }
    if (c != '\\') {
      raw.push_back(c);
      continue;
    }
    if (i >= line.size()) return false;
    const char e = line[i++];
    char16_t unit = 0;
    switch (e) {
      case 'a': unit = 7; break;
      case 'b': unit = 8; break;
      case 'e': unit = 27; break;
      case 'f': unit = 12; break;
      case 'n': unit = 10; break;
      case 'r': unit = 13; break;
      case 't': unit = 9; break;
      case 'v': unit = 11; break;
      case 'x': {
        int digits = 0;
        unsigned value = 0;
        while (digits < 4 && i < line.size() && HexDigit(line[i]) >= 0) {
          value = value * 16 + static_cast<unsigned>(HexDigit(line[i++]));
          ++digits;
        }
        unit = digits > 0 ? static_cast<char16_t>(value) : u'x';
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          for (int digits = 1; digits < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++digits)
            value = value * 8 + static_cast<unsigned>(line[i++] - '0');
          unit = static_cast<char16_t>(value);
        } else {
          unit = static_cast<unsigned char>(e);
        }
    }
    flush();
    out->push_back(unit);
  }
  return false;
}

// A value line of a key: its name and, for text data, the text.
bool ReadTextValue(std::string_view line, std::u16string* name, std::u16string* text) {
  size_t at = 0;
  if (line[0] == '@') {
    at = 1;
  } else if (line[0] == '"') {
    at = 1;
    if (!ReadEscaped(line, &at, '"', name)) return false;
  } else {
    return false;
  }
  if (at >= line.size() || line[at] != '=') return false;
  ++at;
  const std::string_view data = line.substr(at);
  if (data.rfind("str(2):\"", 0) == 0) {
    at += 8;
  } else if (!data.empty() && data[0] == '"') {
    at += 1;
  } else {
    return false;
  }
  return ReadEscaped(line, &at, '"', text);
}

}  // namespace

std::vector<WineRegKey> ReadWineRegKeys(std::string_view text, const std::vector<std::u16string>& parents) {
  std::vector<WineRegKey> keys;
  bool inKey = false;       // the current key is one of ours
  bool continued = false;   // the previous line went on (long hex data)
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool wasContinued = continued;
    continued = !line.empty() && line.back() == '\\';
    if (wasContinued) continue;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      continued = false;
      inKey = false;
      size_t at = 1;
      std::u16string path;
      if (!ReadEscaped(line, &at, ']', &path)) continue;
      for (const std::u16string& parent : parents) {
        if (parent.empty() || !StartsWithNoCase(path, parent) || path.size() <= parent.size() + 1 ||
            path[parent.size()] != u'\\' || path.find(u'\\', parent.size() + 1) != std::u16string::npos)
          continue;
        keys.push_back(WineRegKey{path, {}});
        inKey = true;
        break;
      }
      continue;
    }
    if (!inKey) continue;
    std::u16string name, value;
    if (ReadTextValue(line, &name, &value)) keys.back().values.emplace_back(std::move(name), std::move(value));
  }
  return keys;
}

std::string WinePrefixPath(const std::string& prefix, const std::u16string& windowsPath) {
  if (prefix.empty() || windowsPath.size() < 2 || windowsPath[1] != u':' || windowsPath[0] > 0x7F ||
      !std::isalpha(static_cast<unsigned char>(windowsPath[0])))
    return {};
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
  std::string path = letter == 'c' ? prefix + "drive_c" : prefix + "dosdevices/" + letter + ":";
  std::string rest = WideToUtf8(windowsPath.substr(2));
  for (char& c : rest)
    if (c == '\\') c = '/';
  // Component by component: as written when it exists, else the first entry
  // of the folder that matches without regard to case.
  size_t at = 0;
  while (at < rest.size()) {
    const size_t slash = rest.find('/', at);
    const size_t stop = slash == std::string::npos ? rest.size() : slash;
    const std::string part = rest.substr(at, stop - at);
    at = stop + 1;
    if (part.empty()) continue;
    std::string next = path + "/" + part;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(next), error)) {
      for (std::filesystem::directory_iterator it(std::filesystem::path(path), error), end; !error && it != end;
           it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == part.size() &&
            std::equal(name.begin(), name.end(), part.begin(), [](char a, char b) {
              return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
          next = path + "/" + name;
          break;
        }
      }
    }
    path = next;
  }
  if (!rest.empty() && rest.back() == '/') path += "/";
  return path;
}
