#include "marketdata/announcements.h"

#include <cstdlib>
#include <cstring>

#include "foundation/json_reader.h"
#include "marketdata/quote_engine.h"

namespace {

const JsonNode* Member(const JsonNode* object, const char* label) {
  const JsonNode* node = FindJsonLabel(object, label);
  return node ? node->firstChild : nullptr;
}

// The decoded text of a string value, a copy of a number's text, or an
// empty text for anything else. Null only when memory runs out.
char* ValueText(const JsonNode* value) {
  if (value && value->text && value->type == kJsonString) return UnescapeJsonString(value->text);
  const char* text = value && value->text && value->type == kJsonNumber ? value->text : "";
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// Copies the member's text into a field of size bytes, cut at a character
// boundary. False when memory runs out.
bool CopyField(char* field, size_t size, const JsonNode* object, const char* label) {
  std::memset(field, 0, size);
  char* text = ValueText(Member(object, label));
  if (!text) return false;
  size_t n = std::strlen(text);
  if (n >= size) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text, n);
  std::free(text);
  return true;
}

bool IsTrueText(const JsonNode* value) {
  if (!value) return false;
  if (value->type == kJsonTrue) return true;
  return value->type == kJsonString && value->text && std::strcmp(value->text, "true") == 0;
}

int32_t UrlFlag(const JsonNode* value) {
  if (!value) return 0;
  if (value->type == kJsonTrue) return 1;
  if (value->type == kJsonNumber && value->text) return std::strtod(value->text, nullptr) != 0 ? 1 : 0;
  if (value->type == kJsonString && value->text)
    return std::strcmp(value->text, "1") == 0 || std::strcmp(value->text, "true") == 0 ? 1 : 0;
  return 0;
}

bool FillRecord(AnnouncementRecord* r, const JsonNode* element) {
  const JsonNode* object = element && element->type == kJsonObject ? element : nullptr;
  r->content = ValueText(Member(object, "content"));
  if (!r->content) return false;
  r->isUrl = UrlFlag(Member(object, "isurl"));
  return CopyField(r->id, sizeof r->id, object, "id") && CopyField(r->author, sizeof r->author, object, "author") &&
         CopyField(r->title, sizeof r->title, object, "title") && CopyField(r->date, sizeof r->date, object, "date") &&
         CopyField(r->url, sizeof r->url, object, "url");
}

}  // namespace

void FreeAnnouncementRecords(AnnouncementRecord* records, int count) {
  if (!records) return;
  for (int i = 0; i < count; ++i) std::free(records[i].content);
  std::free(records);
}

AnnouncementRecord* CopyAnnouncementRecords(const AnnouncementRecord* records, int count, int* copied) {
  *copied = 0;
  if (!records || count <= 0) return nullptr;
  auto* out = static_cast<AnnouncementRecord*>(std::calloc(static_cast<size_t>(count), sizeof(AnnouncementRecord)));
  if (!out) return nullptr;
  for (int i = 0; i < count; ++i) {
    out[i] = records[i];
    const char* content = records[i].content ? records[i].content : "";
    const size_t n = std::strlen(content);
    out[i].content = static_cast<char*>(std::malloc(n + 1));
    if (!out[i].content) {
      FreeAnnouncementRecords(out, i);
      return nullptr;
    }
    std::memcpy(out[i].content, content, n + 1);
  }
  *copied = count;
  return out;
}

bool DecodeAnnouncementList(QuoteEngine* engine, const char* text, size_t length) {
  if (!engine || !text) return false;
  // The reader wants a zero-terminated text; a zero inside ends it there.
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return false;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  JsonNode* root = nullptr;
  const int result = ParseJsonText(&root, copy);
  std::free(copy);
  if (result != kJsonDone || !root) {
    FreeJsonTree(&root);
    return false;
  }
  const JsonNode* list = Member(root, "announce");
  bool ok = root->type == kJsonObject && IsTrueText(Member(root, "result")) && list && list->type == kJsonArray;
  int count = 0;
  if (ok)
    for (const JsonNode* e = list->firstChild; e && count < kMaxAnnouncements; e = e->next) ++count;
  AnnouncementRecord* records = nullptr;
  if (ok && count > 0) {
    records = static_cast<AnnouncementRecord*>(std::calloc(static_cast<size_t>(count), sizeof(AnnouncementRecord)));
    ok = records != nullptr;
    int filled = 0;
    for (const JsonNode* e = list->firstChild; ok && filled < count; e = e->next) {
      ok = FillRecord(&records[filled], e);
      ++filled;  // a half-filled record is freed with the rest
    }
    if (!ok) {
      FreeAnnouncementRecords(records, filled);
      records = nullptr;
    }
  }
  FreeJsonTree(&root);
  if (!ok) return false;
  FreeAnnouncementRecords(engine->announcements, engine->announcementCount);
  engine->announcements = records;
  engine->announcementCount = count;
  return true;
}
