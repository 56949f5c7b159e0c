#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "songlib/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace songlib {

class Statement;

/// One connection to an SQLite database. Not shared between threads.
class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  /// Opens the database file at path, creating it when create is true (otherwise
  /// a missing file is an error). The connection waits up to busyTimeoutMs for a
  /// lock held by another connection before it reports the database busy.
  static Status open(const std::string& path, bool create, int busyTimeoutMs,
                     std::unique_ptr<Database>* db);
  /// Opens an existing database file only to read it, also where the user may
  /// not write the file or its folder. A WAL database whose shared-memory file
  /// cannot be made there is then read as it is on disk (immutable), which
  /// misses what a writer has not yet checkpointed.
  static Status openToRead(const std::string& path, int busyTimeoutMs, std::unique_ptr<Database>* db);

  /// Leaves what was written in the write-ahead log when the connection closes,
  /// instead of copying it into the database file and syncing both: the next
  /// writer's checkpoint does that. Readers see it all the same; a copy of the
  /// database file alone would miss it.
  void keepLogOnClose();
  /// Runs one or more statements without parameters.
  Status exec(const char* sql);
  /// Prepares one statement; parameters are bound on the statement.
  Status prepare(const char* sql, Statement* statement);
  std::int64_t lastInsertId() const;
  /// Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;
  /// The error status of the connection's last failure, numbered by SQLite.
  Status lastError() const;

 private:
  explicit Database(sqlite3* handle) : handle_(handle) {}
  sqlite3* handle_;
};

/// A prepared statement. step() through the rows; values bound by position (from
/// 1), never spliced into the text.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, const std::string& value);
  /// Binds the bytes of value as a blob.
  Statement& bindBlob(int index, const std::string& value);
  /// Moves to the next row: true with a row, false at the end or on an error
  /// (status tells which).
  bool step(Status* status);
  /// Runs a statement that returns no rows.
  Status run();
  /// Makes the statement ready to run again, keeping its bindings.
  void reset();

  std::int64_t integer(int column) const;
  std::string text(int column) const;
  /// The bytes of a blob column; empty for NULL.
  std::string blob(int column) const;
  /// The blob bytes without a copy, valid until the next step; size in *size.
  const void* blobView(int column, int* size) const;

 private:
  friend class Database;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

/// An IMMEDIATE transaction: taken at construction (waiting for the writer lock
/// within the busy time-out), rolled back unless commit() succeeded.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db), status_(db.exec("BEGIN IMMEDIATE")) {}
  ~Transaction() {
    if (status_.ok && !done_) db_.exec("ROLLBACK");
  }
  const Status& status() const { return status_; }
  Status commit() {
    done_ = true;
    return status_.ok ? db_.exec("COMMIT") : status_;
  }

 private:
  Database& db_;
  Status status_;
  bool done_ = false;
};

}  // namespace songlib
