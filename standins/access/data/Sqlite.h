#pragma once
// Thin RAII helpers over SQLite's C API: prepared statements and one-shot execution, with
// SQLite failures turned into host errors.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin::sql {

// Raises the error of the last failed call on db. Messages raised by the stand-in's own
// triggers ("<number>|<message>") keep their number; other failures become `fallback`.
[[noreturn]] void ThrowLastError(sqlite3* db, int fallbackNumber, const std::string& context);

// Runs statements without results; raises on failure.
void Exec(sqlite3* db, const std::string& sql);

// Quotes an identifier for SQLite ("name" with inner quotes doubled).
std::string Quote(std::string_view name);
// Quotes a text literal ('text' with inner apostrophes doubled).
std::string Literal(std::string_view text);

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const std::string& sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, const std::string& text) {
    return Bind(index, std::string_view(text));
  }
  Statement& BindBlob(int index, const std::vector<std::uint8_t>& bytes);
  Statement& BindNull(int index);

  // One step: true when a row is ready, false when done; raises on failure.
  bool Step();
  // Steps to the end (a statement without rows); raises on failure.
  void Run();
  void Reset();

  int ColumnCount() const;
  bool IsNull(int column) const;
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::vector<std::uint8_t> Blob(int column) const;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace standin::sql
