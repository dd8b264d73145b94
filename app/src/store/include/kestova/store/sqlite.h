// A thin owner of the SQLite C API: one Connection per sqlite3 handle, one Statement per prepared
// statement, each closed or finalised by its destructor on every path. Every engine failure becomes its
// display text (sql_error_text).
//
// Threading: a Connection and its Statements are used by one thread only. A Statement must not outlive
// the Connection that prepared it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestova {

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return handle_; }
  bool is_open() const { return handle_ != nullptr; }
  // Closes now (the destructor does the same).
  void close();

 private:
  sqlite3* handle_ = nullptr;
};

// The display text of the connection's last error.
std::string sql_error_text(const Connection& connection);
// The display text of an engine result code.
std::string sql_error_text(int code);

// Whether a transaction is open on the connection. The engine itself rolls one back on some failures
// (SQLITE_FULL among them), after which every later COMMIT fails with a text that hides the cause.
bool in_transaction(const Connection& connection);

// What the connection's last failure says of a later attempt: the disk was full, or another connection
// held the lock for longer than the busy time-out; either may be gone at a later try. Anything else is
// `lasting`.
enum class FailureKind { lasting, disk_full, locked };
FailureKind last_failure_kind(const Connection& connection);

class Statement {
 public:
  enum class Lifetime { PerCall, Kept };

  static Result<Statement> prepare(Connection& connection, std::string_view sql,
                                   Lifetime lifetime = Lifetime::PerCall);

  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1. Texts are copied by the engine.
  Status bind_text(int index, std::string_view text);
  // Binds without a copy: `text` must stay valid until reset_and_unbind or the statement's end.
  Status bind_text_unowned(int index, std::string_view text);
  Status bind_optional_text(int index, const std::optional<std::string>& text);
  Status bind_int64(int index, std::int64_t value);
  Status bind_optional_int64(int index, std::optional<std::int64_t> value);
  Status bind_null(int index);

  // Advances to the next row: true for a row, false when the rows are done.
  Result<bool> step();
  // Runs a statement that returns no rows to its end.
  Status run();

  // Column 0-based readers of the current row. A text column must hold text that is valid UTF-8.
  Result<std::string_view> column_text(int column) const;
  // The column's bytes as stored, whatever their type or encoding (empty for NULL).
  std::string_view column_bytes(int column) const;
  std::int64_t column_int64(int column) const;

  // Makes the statement ready for another use: reset and every parameter unbound.
  void reset_and_unbind();

 private:
  Statement(sqlite3_stmt* handle, sqlite3* connection) : handle_(handle), connection_(connection) {}
  Status check_bind(int code);

  sqlite3_stmt* handle_ = nullptr;
  sqlite3* connection_ = nullptr;
};

}  // namespace kestova
