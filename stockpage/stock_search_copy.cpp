#include "stockpage/stock_search_copy.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// The same order as the search statement's, over every row.
constexpr char kCopySql[] = "select code, name, abb, marketid, type from qdic order by type, marketid, code";
// Registered on a watched connection only for its destructor, which SQLite
// runs when the connection closes.
constexpr char kWatchName[] = "orv_stock_search_copy_watch";

struct CopyRow {
  std::string row;   // "code|||name|||abb|||marketid|||type"
  std::string code;  // the texts LIKE compares
  std::string abb;
  bool codeNull = false;
  bool abbNull = false;
};

struct DictionaryCopy {
  std::mutex lock;                   // held while the copy is read or taken
  sqlite3_int64 changes = -1;        // sqlite3_total_changes64 when taken
  sqlite3_int64 dataVersion = -1;    // pragma data_version when taken
  sqlite3_int64 schemaVersion = -1;  // pragma schema_version when taken
  bool taken = false;                // rows hold the table as of the versions above
  std::vector<CopyRow> rows;         // display order
};

// Guards the map only, and is never held while SQLite runs: SQLite calls
// DropCopy holding its own connection lock. A search holds its copy's lock
// while it reads the connection; the map's lock is taken after neither.
std::mutex gCopiesLock;
std::unordered_map<sqlite3*, std::shared_ptr<DictionaryCopy>> gCopies;

void DropCopy(void* db) {
  std::lock_guard<std::mutex> hold(gCopiesLock);
  gCopies.erase(static_cast<sqlite3*>(db));
}

void NoOp(sqlite3_context*, int, sqlite3_value**) {}

bool PragmaValue(sqlite3* db, const char* sql, sqlite3_int64* out) {
  sqlite3_stmt* s = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW;
  if (ok) *out = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return ok;
}

bool ReadVersions(sqlite3* db, DictionaryCopy* versions) {
  versions->changes = sqlite3_total_changes64(db);
  return PragmaValue(db, "pragma data_version", &versions->dataVersion) &&
         PragmaValue(db, "pragma schema_version", &versions->schemaVersion);
}

const char* ColumnText(sqlite3_stmt* s, int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// Reads the whole table into copy->rows; false (rows cleared) when the table
// cannot be read to its end or holds a code or initials blob.
bool TakeCopy(sqlite3* db, DictionaryCopy* copy) {
  copy->rows.clear();
  copy->taken = false;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, kCopySql, -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return false;
  }
  std::vector<CopyRow> indices;  // type-1 rows, after the others
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (sqlite3_column_type(s, 0) == SQLITE_BLOB || sqlite3_column_type(s, 2) == SQLITE_BLOB) break;
    CopyRow r;
    r.codeNull = sqlite3_column_type(s, 0) == SQLITE_NULL;
    r.abbNull = sqlite3_column_type(s, 2) == SQLITE_NULL;
    for (int c = 0; c < 5; ++c) {
      if (c) r.row += "|||";
      r.row += ColumnText(s, c);
    }
    r.code = ColumnText(s, 0);
    r.abb = ColumnText(s, 2);
    if (sqlite3_column_int(s, 4) == 1)
      indices.push_back(std::move(r));
    else
      copy->rows.push_back(std::move(r));
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) {
    copy->rows.clear();
    return false;
  }
  for (CopyRow& r : indices) copy->rows.push_back(std::move(r));
  copy->taken = true;
  return true;
}

// Has the connection a copy (watched for its end)? Under the lock.
bool Watched(sqlite3* db) { return gCopies.count(db) != 0; }

// Watches the connection: its close (or a replacement of the watch) runs
// DropCopy. Called without the lock, which DropCopy takes (SQLite also runs
// the destructor when the registration fails).
bool Watch(sqlite3* db) {
  return sqlite3_create_function_v2(db, kWatchName, 0, SQLITE_UTF8, db, NoOp, nullptr, nullptr, DropCopy) == SQLITE_OK;
}

bool Lower(unsigned char c, unsigned char* out) {
  if (c >= 0x80) return false;
  *out = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
  return true;
}

// The ASCII text a pattern asks for at the start when it is nothing but
// plain or escaped ASCII characters and one final '%'; false otherwise.
bool AsciiPrefix(const std::string& pattern, std::string* prefix) {
  if (pattern.empty() || pattern.back() != '%') return false;
  const size_t end = pattern.size() - 1;
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (c == '\\') {
      if (i + 1 >= end) return false;
      c = static_cast<unsigned char>(pattern[++i]);
    } else if (c == '%' || c == '_') {
      return false;
    }
    unsigned char lower = 0;
    if (c == 0 || !Lower(c, &lower)) return false;
    prefix->push_back(static_cast<char>(lower));
  }
  return true;
}

// LIKE of an ASCII prefix: each of the text's first characters is ASCII and
// the same letter or character.
bool StartsWith(const std::string& text, const std::string& lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    unsigned char lower = 0;
    if (!Lower(static_cast<unsigned char>(text[i]), &lower) || lower != static_cast<unsigned char>(lowerPrefix[i]))
      return false;
  }
  return true;
}

}  // namespace

int SearchDictionaryCopy(sqlite3* db, const std::string& pattern, std::vector<std::string>* rows) {
  if (!db || !rows) return 0;
  bool watched = false;
  {
    std::lock_guard<std::mutex> hold(gCopiesLock);
    watched = Watched(db);
  }
  if (!watched && !Watch(db)) return 0;
  std::shared_ptr<DictionaryCopy> held;
  {
    std::lock_guard<std::mutex> hold(gCopiesLock);
    std::shared_ptr<DictionaryCopy>& slot = gCopies[db];
    if (!slot) slot = std::make_shared<DictionaryCopy>();
    held = slot;
  }
  DictionaryCopy* copy = held.get();
  std::lock_guard<std::mutex> copyHold(copy->lock);
  DictionaryCopy now;
  if (!ReadVersions(db, &now)) return 0;
  const bool current = copy->taken && now.changes == copy->changes && now.dataVersion == copy->dataVersion &&
                       now.schemaVersion == copy->schemaVersion;
  if (!current) {
    if (!TakeCopy(db, copy)) return 0;
    copy->changes = now.changes;
    copy->dataVersion = now.dataVersion;
    copy->schemaVersion = now.schemaVersion;
  }
  std::vector<std::string> found;
  std::string prefix;
  if (AsciiPrefix(pattern, &prefix)) {
    for (const CopyRow& r : copy->rows)
      if ((!r.codeNull && StartsWith(r.code, prefix)) || (!r.abbNull && StartsWith(r.abb, prefix)))
        found.push_back(r.row);
  } else {
    for (const CopyRow& r : copy->rows)
      if ((!r.codeNull && sqlite3_strlike(pattern.c_str(), r.code.c_str(), '\\') == 0) ||
          (!r.abbNull && sqlite3_strlike(pattern.c_str(), r.abb.c_str(), '\\') == 0))
        found.push_back(r.row);
  }
  *rows = std::move(found);
  return 1;
}
