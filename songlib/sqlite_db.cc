/*
 * Wraps an SQLite connection and its prepared statements in owning objects and turns result codes
 * into Status. A Database opens the file and prepares a Statement, which is then bound, stepped
 * and read column by column, and reset before it is bound again. Connections are opened without
 * SQLite's mutex, so one connection and its statements must not be used by two threads at once.
 */
#include "songlib/sqlite_db.h"

#include <sqlite3.h>

namespace songlib {
namespace {

Status statusOf(sqlite3* db, int code) {
  // DONE and ROW are normal results of a step, not errors.
  if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return Status::success();
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return Status::failure(code, message ? message : sqlite3_errstr(code));
}

}  // namespace

// With close_v2 a connection that still has statements lives on until the last is finalized.
Database::~Database() { sqlite3_close_v2(handle_); }

Status Database::open(const std::string& path, bool create, int busyTimeoutMs,
                      std::unique_ptr<Database>* db) {
  sqlite3* handle = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  int code = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (code != SQLITE_OK) {
    Status status = Status::failure(code, std::string(sqlite3_errstr(code)) + " (" + path + ")");
    // SQLite may hand out a handle even when opening fails, and it must still be closed.
    sqlite3_close_v2(handle);
    return status;
  }
  sqlite3_busy_timeout(handle, busyTimeoutMs);
  // Keeps to primary codes, so callers can compare with one number: the read-only variant 1032 (8
  // + 4 * 256) arrives as 8.
  sqlite3_extended_result_codes(handle, 0);
  db->reset(new Database(handle));
  return Status::success();
}

namespace {

// The path as an SQLite URI with a parameter: characters that mean something in
// a URI are escaped.
std::string uriOf(const std::string& path, const char* parameter) {
  std::string uri = "file:";
  for (char c : path) {
    // Unescaped, '?' would start the parameters and '#' the fragment. So a?b.db becomes
    // file:a%3Fb.db?immutable=1.
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      uri += c;
    }
  }
  return uri + "?" + parameter;
}

}  // namespace

Status Database::openToRead(const std::string& path, int busyTimeoutMs, std::unique_ptr<Database>* db) {
  Status status = Status::success();
  // The plain opening comes first because it respects locks and the write-ahead log. An immutable
  // one uses neither, so it misses changes still in the log.
  for (bool immutable : {false, true}) {
    std::string name = immutable ? uriOf(path, "immutable=1") : path;
    sqlite3* handle = nullptr;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
    int code = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    if (code != SQLITE_OK) {
      status = Status::failure(code, std::string(sqlite3_errstr(code)) + " (" + path + ")");
      sqlite3_close_v2(handle);
      // Only a failed first read leads to the second try; a failed opening ends here.
      return status;
    }
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    sqlite3_extended_result_codes(handle, 0);
    std::unique_ptr<Database> opened(new Database(handle));
    // The first read finds out whether the WAL index can be had.
    status = opened->exec("SELECT count(*) FROM sqlite_master");
    // If the read failed, opened closes its connection at the end of this pass.
    if (status.ok) {
      *db = std::move(opened);
      return status;
    }
  }
  return status;
}

// Otherwise the last connection to close copies the log into the database file.
void Database::keepLogOnClose() { sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

Status Database::exec(const char* sql) {
  return statusOf(handle_, sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr));
}

// Frees what the statement held before, so it can be reused. Only the first SQL statement in sql
// is compiled; on failure statement_ stays null.
Status Database::prepare(const char* sql, Statement* statement) {
  sqlite3_finalize(statement->statement_);
  statement->statement_ = nullptr;
  statement->db_ = handle_;
  return statusOf(handle_, sqlite3_prepare_v2(handle_, sql, -1, &statement->statement_, nullptr));
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(handle_); }

int Database::changes() const { return sqlite3_changes(handle_); }

// Call it right after the failure, as a later call on the connection can replace the error.
Status Database::lastError() const {
  return Status::failure(sqlite3_errcode(handle_), sqlite3_errmsg(handle_));
}

Statement::~Statement() { sqlite3_finalize(statement_); }

// Parameters count from 1 and can be bound only before the first step or after a reset.
Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
  return *this;
}

Statement& Statement::bind(int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be a temporary.
  sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindBlob(int index, const std::string& value) {
  sqlite3_bind_blob(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

// False means either the end or an error; only status tells which.
bool Statement::step(Status* status) {
  int code = sqlite3_step(statement_);
  *status = statusOf(db_, code);
  return code == SQLITE_ROW;
}

Status Statement::run() {
  Status status;
  while (step(&status)) {
  }
  // Makes the statement ready to run again; status already holds the outcome.
  reset();
  return status;
}

// Bound values survive a reset.
void Statement::reset() { sqlite3_reset(statement_); }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Statement::text(int column) const {
  // Fetch the text before its size: this call may convert the value, and the size must be that of
  // the result. NULL becomes an empty string.
  const unsigned char* value = sqlite3_column_text(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return value ? std::string(reinterpret_cast<const char*>(value), static_cast<std::size_t>(size)) : std::string();
}

std::string Statement::blob(int column) const {
  int size = 0;
  const void* value = blobView(column, &size);
  return value ? std::string(static_cast<const char*>(value), static_cast<std::size_t>(size)) : std::string();
}

// Gives SQLite's own memory without a copy, valid only until the next step, reset or finalize. The
// pointer is null for NULL and for a blob of length zero.
const void* Statement::blobView(int column, int* size) const {
  const void* value = sqlite3_column_blob(statement_, column);
  *size = sqlite3_column_bytes(statement_, column);
  return value;
}

}  // namespace songlib
