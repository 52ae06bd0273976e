// The engine's announcement list: notices of the brokerage that the
// announcement window (CPlacardDlg) pages through.
//
// Record layout (968 bytes with a 32-bit pointer): the content text (UTF-8,
// separately allocated, owned by the list), then the zero-terminated UTF-8
// fields id (64), author (64), title (256), the URL flag (32-bit, non-zero:
// the announcement is the web address below), date (64) and web address
// (512).
//
// DecodeAnnouncementList reads a JSON reply
//   {"result":"true","announce":[{"content":..,"id":..,"author":..,
//     "title":..,"isurl":..,"date":..,"url":..}, ...]}
// Only an object whose "result" is the text "true" (or the literal true)
// and whose "announce" is an array is taken; it replaces the engine's list
// whole. Anything else (not JSON, another result, no array, no memory)
// leaves the list as it was. Strings have their escapes decoded; a number
// where a text belongs is copied as written; objects, arrays and null give
// empty texts. Texts are cut to their fields at a UTF-8 character boundary;
// the content is kept whole. "isurl" is set by a non-zero number or the
// texts "1" and "true". At most kMaxAnnouncements elements are read.
//
// Nothing in the program fills the list (no reply of the servers carries
// announcements); the reader exists for the window and its tests. The list
// is owned by the engine and freed with it. Callers serialise access.
#pragma once

#include <cstddef>
#include <cstdint>

struct QuoteEngine;

struct AnnouncementRecord {
  char* content;       // UTF-8, malloc'ed, never null in a filled record
  char id[64];
  char author[64];
  char title[256];
  int32_t isUrl;
  char date[64];
  char url[512];
};

constexpr int kMaxAnnouncements = 100000;

// Reads text (length bytes, need not be zero-terminated) into the engine's
// list. True when the list was replaced.
bool DecodeAnnouncementList(QuoteEngine* engine, const char* text, size_t length);

// Frees records (count of them) and their contents. Null is allowed.
void FreeAnnouncementRecords(AnnouncementRecord* records, int count);

// A deep copy of count records (contents included); null for none or no
// memory (then *copied is 0).
AnnouncementRecord* CopyAnnouncementRecords(const AnnouncementRecord* records, int count, int* copied);
