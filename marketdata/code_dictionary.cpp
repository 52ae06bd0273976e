#include "marketdata/code_dictionary.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "foundation/debug_trace.h"
#include "foundation/gzip_inflate.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_record.h"
#include "marketdata/quote_requests.h"
#include "marketdata/reply_reader.h"

const char kDictionaryTableSchema[] =
    "CREATE TABLE IF NOT EXISTS qdic (marketid INTEGER, type INTEGER, code TEXT, name TEXT, abb TEXT, "
    "PRIMARY KEY(marketid, code))";

namespace {

constexpr char kVersionFile[] = "res\\qver.data";
constexpr char kReplaceSql[] = "replace into qdic VALUES (?1, ?2, ?3, ?4, ?5)";
// The same row as kReplaceSql leaves, written in place when the stock is
// there (its row keeps its place; no delete and insert in both trees). Every
// reader orders by type, market and code, so the place is never seen.
constexpr char kUpsertHead[] = "insert into qdic VALUES ";
constexpr char kUpsertTail[] =
    " on conflict(marketid, code) do update set type = excluded.type, name = excluded.name, abb = excluded.abb";
constexpr char kReplaceHead[] = "replace into qdic VALUES ";
// Replaces go to the database this many rows to a statement: SQLite takes
// the rows of one statement in their order, a later row of the same stock
// updating the earlier one, so the table ends as one statement a record
// leaves it, with a fraction of the work per statement (its start, its
// end, the calls across the database's lock).
constexpr int kRowsPerStatement = 64;
constexpr char kDeleteSql[] = "delete from qdic where marketid=?1 and code=?2";
constexpr int kMaxRepairReply = 64 * 1024 * 1024;

std::atomic<sqlite3*> gDatabase{nullptr};
std::atomic<bool> gBusy{false};   // the process-wide busy flag

// Holds the busy flag for one apply.
class BusyFlag {
 public:
  BusyFlag() {
    while (gBusy.exchange(true, std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~BusyFlag() { gBusy.store(false, std::memory_order_release); }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
};

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

int TextLength(const unsigned char* bytes, int width) {
  int n = 0;
  while (n < width && bytes[n] != 0) ++n;
  return n;
}

// The record outlives the step, so its bytes are bound without a copy.
int BindText(sqlite3_stmt* s, int index, const unsigned char* bytes, int width) {
  return sqlite3_bind_text(s, index, reinterpret_cast<const char*>(bytes), TextLength(bytes, width), SQLITE_STATIC);
}

// Binds the record's five values at parameters first .. first + 4 of a
// prepared replace.
int BindReplace(sqlite3_stmt* s, int first, const unsigned char* record) {
  int rc = sqlite3_bind_int(s, first, record[1]);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, first + 1, record[2]);
  if (rc == SQLITE_OK) rc = BindText(s, first + 2, record + 3, 6);
  if (rc == SQLITE_OK) rc = BindText(s, first + 3, record + 9, 24);
  if (rc == SQLITE_OK) rc = BindText(s, first + 4, record + 33, 6);
  return rc;
}

// Binds the record to a prepared replace (5 parameters) or delete (2) and
// steps it once; the step's result.
int StepRecord(sqlite3_stmt* s, const unsigned char* record, bool replace) {
  sqlite3_reset(s);  // every parameter is bound again below
  int rc = replace ? BindReplace(s, 1, record) : sqlite3_bind_int(s, 1, record[1]);
  if (rc == SQLITE_OK && !replace) rc = BindText(s, 2, record + 3, 6);
  if (rc != SQLITE_OK) return rc;
  return sqlite3_step(s);
}

int RunOne(sqlite3* db, const unsigned char* record, bool replace) {
  if (!db || !record) return SQLITE_MISUSE;
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, replace ? kReplaceSql : kDeleteSql, -1, &raw, nullptr);
  Statement s(raw);
  if (rc != SQLITE_OK) {
    std::printf(replace ? "\n insert error" : "\ndelete data error.");
    return rc;
  }
  return StepRecord(s.get(), record, replace);
}

void Rollback(sqlite3* db) { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }

void DecodeDictionaryReplyEntry(QuoteEngine* engine, PendingRequest* entry, ReplyReader* body, int mode,
                                int replyType) {
  (void)entry;
  (void)mode;
  (void)replyType;
  DictionaryReply* reply = engine->dictionaryReply;
  if (!reply) return;
  DecodeDictionaryUpdate(body, reply);
  if (reply->recordsLength > 0 && !ApplyDictionaryUpdates(reply->records, reply->recordsLength)) {
    DebugPrintf("\ndictionary changes not applied; the old version is kept");
    return;
  }
  if (!SaveDictionaryVersion(reply->versionText, reply->versionLength)) DebugPrintf("\nres\\qver.data not written");
}

}  // namespace

DictionaryReply::~DictionaryReply() {
  std::free(versionText);
  std::free(records);
}

void SetDictionaryDatabase(sqlite3* db) { gDatabase.store(db); }

sqlite3* GetDictionaryDatabase() { return gDatabase.load(); }

void DecodeDictionaryUpdate(ReplyReader* body, DictionaryReply* reply) {
  if (!body || !reply) return;
  std::free(reply->versionText);
  std::free(reply->records);
  reply->versionText = nullptr;
  reply->records = nullptr;
  reply->versionLength = 0;
  reply->recordCount = 0;
  reply->recordsLength = 0;
  uint16_t n = 0;
  if (!body->ReadU16(&n) || n > body->Remaining()) {
    body->MarkShort("dictionary version runs past the reply");
    return;
  }
  reply->versionText = static_cast<char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
  if (!reply->versionText) return;
  body->ReadBytes(reply->versionText, n);
  reply->versionLength = n;
  uint16_t m = 0;
  if (!body->ReadU16(&m)) return;
  reply->recordCount = m;
  const int whole = body->ClampCount(m, 0xFFFF, kDictionaryRecordSize);
  if (whole <= 0) return;
  const int bytes = whole * kDictionaryRecordSize;
  reply->records = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
  if (!reply->records) return;
  body->ReadBytes(reply->records, bytes);
  reply->recordsLength = bytes;
}

int ReplaceDictionaryRecord(sqlite3* db, const unsigned char* record) { return RunOne(db, record, true); }

int DeleteDictionaryRecord(sqlite3* db, const unsigned char* record) { return RunOne(db, record, false); }

namespace {

constexpr char kClearDownloadedSql[] = "delete from qdic where type != '0'";

// The replace of rows records: an upsert on (marketid, code), or the plain
// replace.
std::string ReplaceSql(int rows, bool upsert) {
  std::string sql = upsert ? kUpsertHead : kReplaceHead;
  for (int k = 0; k < rows; ++k) sql += k ? ",(?,?,?,?,?)" : "(?,?,?,?,?)";
  if (upsert) sql += kUpsertTail;
  return sql;
}

int Prepare(sqlite3* db, const std::string& sql, Statement* statement) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  statement->reset(raw);
  return rc;
}

int Done(int stepResult) { return stepResult == SQLITE_DONE ? SQLITE_OK : stepResult; }

// The records in one transaction, after deleting the downloaded rows when
// asked to.
int ApplyInTransaction(const unsigned char* records, int length, bool clearDownloaded) {
  sqlite3* db = gDatabase.load();
  if (!db) return 0;
  const bool none = !records || length < kDictionaryRecordSize;
  if (none && !clearDownloaded) return 1;  // nothing to apply
  BusyFlag busy;
  int rc = sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    DebugPrintf("\ndictionary transaction not begun: %s", sqlite3_errmsg(db));
    return 0;
  }
  if (clearDownloaded) rc = sqlite3_exec(db, kClearDownloadedSql, nullptr, nullptr, nullptr);
  // A table without the key (a file made elsewhere) takes the plain replace.
  bool upsert = true;
  Statement replaceMany, replaceOne, remove;
  if (rc == SQLITE_OK && Prepare(db, ReplaceSql(kRowsPerStatement, true), &replaceMany) != SQLITE_OK) {
    upsert = false;
    rc = Prepare(db, ReplaceSql(kRowsPerStatement, false), &replaceMany);
  }
  if (rc == SQLITE_OK) rc = Prepare(db, ReplaceSql(1, upsert), &replaceOne);
  if (rc == SQLITE_OK) rc = Prepare(db, kDeleteSql, &remove);
  // Replaces wait here until a statement's worth has come or a delete (or
  // the end) comes; then they go in their order, before the delete.
  const unsigned char* waiting[kRowsPerStatement];
  int held = 0;
  auto flush = [&] {
    for (int k = 0; k < held && rc == SQLITE_OK; ++k) rc = Done(StepRecord(replaceOne.get(), waiting[k], true));
    held = 0;
  };
  const int count = none ? 0 : length / kDictionaryRecordSize;
  for (int i = 0; i < count && rc == SQLITE_OK; ++i) {
    const unsigned char* record = records + i * kDictionaryRecordSize;
    const int operation = record[0];
    if (operation == 1 || operation == 2) {
      waiting[held++] = record;
      if (held < kRowsPerStatement) continue;
      sqlite3_reset(replaceMany.get());  // every parameter is bound again below
      for (int k = 0; k < held && rc == SQLITE_OK; ++k) rc = BindReplace(replaceMany.get(), 1 + 5 * k, waiting[k]);
      if (rc == SQLITE_OK) rc = Done(sqlite3_step(replaceMany.get()));
      held = 0;
    } else if (operation == 3) {
      flush();
      if (rc == SQLITE_OK) rc = Done(StepRecord(remove.get(), record, false));
    }
  }
  if (rc == SQLITE_OK) flush();
  replaceMany.reset();
  replaceOne.reset();
  remove.reset();
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    DebugPrintf("\ndictionary changes rolled back: %s", sqlite3_errmsg(db));
    Rollback(db);
    return 0;
  }
  return 1;
}

}  // namespace

int ApplyDictionaryUpdates(const unsigned char* records, int length) {
  return ApplyInTransaction(records, length, false);
}

int ReplaceDownloadedDictionary(const unsigned char* records, int length) {
  return ApplyInTransaction(records, length, true);
}

bool SaveDictionaryVersion(const char* text, int length) {
  if (length < 0 || (length > 0 && !text)) return false;
  return WriteDataFile(kVersionFile, text ? text : "", length);
}

FileBlob* LoadDictionaryVersion() { return ReadDataFile(kVersionFile); }

void AddDictionaryDecoder(ReplyDecoderTable* quoteTable) { quoteTable->decoder[1] = DecodeDictionaryReplyEntry; }

int ApplyDictionaryRepairReply(const unsigned char* body, int length, DictionaryReply* reply,
                               bool replaceDownloaded) {
  // Frame prefix (u32 length of what follows it, frame type), then the
  // marker byte 2.
  if (!body || !reply || length < 6 || body[5] != kPacketKindQuote) return 0;
  const uint32_t stated = (uint32_t{body[0]} << 24) | (uint32_t{body[1]} << 16) | (uint32_t{body[2]} << 8) | body[3];
  if (stated != static_cast<uint32_t>(length - 5)) return 0;
  const unsigned char* data = body + 6;
  int size = length - 6;
  std::unique_ptr<unsigned char[]> inflated;
  const int unpacked = GzipUnpackedSize(data, size);
  if (unpacked < 0 || unpacked > kMaxRepairReply) return 0;
  if (unpacked > 0) {
    inflated.reset(new (std::nothrow) unsigned char[static_cast<size_t>(unpacked)]);
    if (!inflated || GzipInflateBounded(data, size, inflated.get(), unpacked) != unpacked) return 0;
    data = inflated.get();
    size = unpacked;
  }
  if (size < kRequestHeaderSize) return 0;
  ReplyReader reader(data + kRequestHeaderSize, size - kRequestHeaderSize);
  DecodeDictionaryUpdate(&reader, reply);
  if (!reply->versionText) return 0;
  if (replaceDownloaded) {
    if (!ReplaceDownloadedDictionary(reply->records, reply->recordsLength)) return -1;
  } else if (reply->recordsLength > 0 && !ApplyDictionaryUpdates(reply->records, reply->recordsLength)) {
    return -1;
  }
  return SaveDictionaryVersion(reply->versionText, reply->versionLength) ? 1 : -1;
}

bool LookUpDictionaryStock(const char* code, int market, StockKey* key) {
  sqlite3* db = GetDictionaryDatabase();
  if (!db) return false;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "select name, type from qdic where code = ?1 and marketid = ?2", -1, &s, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(s);
    return false;
  }
  sqlite3_bind_text(s, 1, code, -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(s, 2, market);
  bool found = false;
  if (sqlite3_step(s) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(s, 0);
    if (name) {
      // At most 24 bytes, never ending inside a character.
      size_t n = std::strlen(reinterpret_cast<const char*>(name));
      if (n > sizeof key->name - 1) {
        n = sizeof key->name - 1;
        while (n > 0 && (name[n] & 0xC0) == 0x80) --n;
      }
      std::memcpy(key->name, name, n);
    }
    key->kind = static_cast<uint8_t>(sqlite3_column_int(s, 1));
    found = true;
  }
  sqlite3_finalize(s);
  return found;
}
