/*
 * Wraps SQLite's connection and statement handles in owning types and turns its result codes into
 * Status and Result values with text. A statement is prepared on a connection, bound, stepped row
 * by row and read by column, and can be reset for another round. It keeps the raw connection
 * handle for its error texts, so the connection has to stay open while its statements are in use.
 * Error texts and failure kinds come from the connection's latest error, so ask for them before
 * making another call on it.
 */
#include "kestova/store/sqlite.h"

#include <sqlite3.h>

#include <cerrno>
#include <utility>

#include "kestova/common/utf8.h"

namespace kestova {

Connection::Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  // Without this test a self-move would close the very handle it is meant to keep.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // sqlite3_close_v2 defers the close until every statement is finalised, so it cannot fail as busy.
  if (handle_ != nullptr) sqlite3_close_v2(std::exchange(handle_, nullptr));
}

namespace {

// A full disk can also surface as an I/O error (growing the shared-memory file, say); it reads as the
// engine's disk-full text, so the user is told what is wrong.
bool disk_full_io_error(sqlite3* handle) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff is 10, SQLITE_IOERR. The system's error number then tells a full disk from other I/O
  // errors.
  return (sqlite3_errcode(handle) & 0xff) == SQLITE_IOERR && sqlite3_system_errno(handle) == ENOSPC;
}

std::string engine_message(sqlite3* handle) {
  if (disk_full_io_error(handle)) return sqlite3_errstr(SQLITE_FULL);
  return sqlite3_errmsg(handle);
}

}  // namespace

std::string sql_error_text(const Connection& connection) {
  // A closed connection has no handle to ask, so a fixed engine text stands for its error.
  if (connection.handle() == nullptr) return sqlite3_errstr(SQLITE_MISUSE);
  return engine_message(connection.handle());
}

bool in_transaction(const Connection& connection) {
  // SQLite switches autocommit off from BEGIN until the commit or rollback, so 0 means that a
  // transaction is open.
  return connection.is_open() && sqlite3_get_autocommit(connection.handle()) == 0;
}

std::string sql_error_text(int code) { return sqlite3_errstr(code); }

FailureKind last_failure_kind(const Connection& connection) {
  // Lasting is the answer for whatever is neither a full disk nor a lock, a closed connection
  // included.
  if (!connection.is_open()) return FailureKind::lasting;
  const int code = sqlite3_errcode(connection.handle()) & 0xff;  // the primary code of an extended one
  if (code == SQLITE_FULL || disk_full_io_error(connection.handle())) return FailureKind::disk_full;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return FailureKind::locked;
  return FailureKind::lasting;
}

Result<Statement> Statement::prepare(Connection& connection, std::string_view sql, Lifetime lifetime) {
  sqlite3_stmt* handle = nullptr;
  // The flag tells the engine that the statement will be kept for long, so it spares its small
  // pool of lookaside memory.
  const unsigned flags = lifetime == Lifetime::Kept ? SQLITE_PREPARE_PERSISTENT : 0;
  const int code = sqlite3_prepare_v3(connection.handle(), sql.data(), static_cast<int>(sql.size()), flags, &handle,
                                      nullptr);
  if (code != SQLITE_OK) {
    // A failed prepare leaves the handle null, and finalising null does nothing, so the error text
    // read next is still that of the prepare.
    sqlite3_finalize(handle);
    return make_error(sql_error_text(connection));
  }
  // Text holding only white space or comments prepares with SQLITE_OK and a null handle.
  if (handle == nullptr) return make_error("The statement text is empty.");  // a program fault, reported as text
  return Statement(handle, connection.handle());
}

Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), connection_(std::exchange(other.connection_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is finalised first, or it would leak and hold back the deferred
    // close of its connection.
    sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    connection_ = std::exchange(other.connection_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(handle_); }

Status Statement::check_bind(int code) {
  if (code == SQLITE_OK) return {};
  return make_error(sqlite3_errmsg(connection_));
}

namespace {

// The engine binds NULL for a null pointer, and an empty view may have one: an empty text stays text.
const char* text_pointer(std::string_view text) { return text.data() != nullptr ? text.data() : ""; }

}  // namespace

// SQLITE_TRANSIENT makes the engine copy the bytes, so the caller's text may go as soon as this
// returns.
Status Statement::bind_text(int index, std::string_view text) {
  return check_bind(
      sqlite3_bind_text64(handle_, index, text_pointer(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

// SQLITE_STATIC makes no copy: the bytes must stay alive and unchanged until the parameter is
// bound again or cleared, or the statement is finalised.
Status Statement::bind_text_unowned(int index, std::string_view text) {
  return check_bind(sqlite3_bind_text64(handle_, index, text_pointer(text), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

Status Statement::bind_optional_text(int index, const std::optional<std::string>& text) {
  return text ? bind_text(index, *text) : bind_null(index);
}

Status Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(handle_, index, value));
}

Status Statement::bind_optional_int64(int index, std::optional<std::int64_t> value) {
  return value ? bind_int64(index, *value) : bind_null(index);
}

Status Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(handle_, index)); }

// True means that a row is ready to read, false that the statement has finished.
Result<bool> Statement::step() {
  const int code = sqlite3_step(handle_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return make_error(engine_message(connection_));
}

// Steps to the end and discards any rows, since a statement is complete only once the engine
// reports it done.
Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::move(row).take_error();
    if (!*row) return {};
  }
}

Result<std::string_view> Statement::column_text(int column) const {
  // The type is tested first because sqlite3_column_text would quietly convert a number to text.
  if (sqlite3_column_type(handle_, column) != SQLITE_TEXT) {
    return make_error("Invalid column type at index " + std::to_string(column) + ": text expected.");
  }
  // The text is fetched before its size, because fetching may convert it to UTF-8 and change the
  // byte count. The returned view lasts only until the next step, reset or finalise.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, column));
  if (bytes == nullptr) return make_error(sqlite3_errmsg(connection_));  // out of memory while converting
  const std::string_view text(bytes, size);
  // SQLite stores text without checking its encoding, so it is checked here on the way out.
  if (!is_valid_utf8(text)) return make_error("Invalid UTF-8 text in column " + std::to_string(column) + ".");
  return text;
}

// Returns the raw bytes without a type or UTF-8 check. NULL and a zero-length blob both give an
// empty view, and the view ends with the next step.
std::string_view Statement::column_bytes(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, column));
  return bytes == nullptr ? std::string_view() : std::string_view(bytes, size);
}

// The engine converts here without an error: NULL reads as 0.
std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(handle_, column); }

void Statement::reset_and_unbind() {
  // The reset repeats the last step's error, which the caller has already seen.
  sqlite3_reset(handle_);
  // A reset alone keeps the bound values. Clearing sets them to NULL, so no pointer from
  // bind_text_unowned outlives the round.
  sqlite3_clear_bindings(handle_);
}

}  // namespace kestova
