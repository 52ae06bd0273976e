// An in-memory copy of the code dictionary (qdic) for the keyboard search:
// one per database connection, its rows already in display order, so that a
// keystroke is one pass over short strings instead of a table scan and a
// sort of every match.
//
// The copy is taken on the first search of a connection and taken again when
// the connection's change count, the database's data version (a commit by
// another connection) or its schema version is no longer the one it was
// taken at; it goes when the connection closes. Any thread; one lock guards
// every copy.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

// The rows of qdic whose code or initials match pattern exactly as
// "column LIKE pattern ESCAPE '\'" does (ASCII letters without regard to
// case, every other character as it is; a null never matches), in the order
// of "order by type, marketid, code" with the type-1 rows moved to the end
// in their order. Each row is "code|||name|||abb|||marketid|||type" as the
// database holds it (a null as an empty text).
// Returns 1 with *rows replaced by the answer, or 0 when the copy cannot
// answer (no readable qdic, a code or initials value stored as a blob, a
// connection that cannot be watched for its end): *rows is then untouched
// and the caller asks the database.
int SearchDictionaryCopy(sqlite3* db, const std::string& pattern, std::vector<std::string>* rows);
