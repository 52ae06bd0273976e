// Fuzz target for the announcement list reader. The input is the reply
// text (copied into a buffer of exactly its size); the list keeps what
// earlier inputs left, so a refused reply must leave a consistent list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "marketdata/announcements.h"
#include "marketdata/quote_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuoteEngine* engine = CreateQuoteEngine();
  if (!engine || size > (1u << 18)) return 0;
  auto* text = static_cast<char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(text, data, size);
  DecodeAnnouncementList(engine, text, size);
  std::free(text);
  if (engine->announcementCount < 0 || engine->announcementCount > kMaxAnnouncements) std::abort();
  if ((engine->announcementCount == 0) != (engine->announcements == nullptr)) std::abort();
  for (int i = 0; i < engine->announcementCount; ++i) {
    const AnnouncementRecord& r = engine->announcements[i];
    if (!r.content || std::strlen(r.title) >= sizeof r.title || std::strlen(r.url) >= sizeof r.url ||
        std::strlen(r.author) >= sizeof r.author || std::strlen(r.date) >= sizeof r.date ||
        std::strlen(r.id) >= sizeof r.id)
      std::abort();
  }
  return 0;
}
