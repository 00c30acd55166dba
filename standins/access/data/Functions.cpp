// The host's SQL functions, registered on every connection of a stand-in database.
#include <cmath>
#include <string>

#include "standins/access/data/Engine.h"
#include "standins/access/data/Types.h"

namespace standin {

namespace {

// Returns the value's text using its byte count, so embedded NUL bytes are kept. A NULL value has
// no text pointer and gives an empty string.
std::string TextArg(sqlite3_value* v) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return t ? std::string(t, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string();
}

// Byte offset of the n-th character (0-based) of UTF-8 text.
std::size_t Offset(const std::string& s, std::size_t chars) {
  // Steps over one lead byte, then over any continuation bytes (bit pattern 10xxxxxx). It stops at
  // the end, so a count past the text gives s.size(). Example: for "äb" (0xC3 0xA4 'b') with chars
  // = 1, i goes 1 and then 2, so 'b' starts at byte 2.
  std::size_t i = 0;
  while (i < s.size() && chars > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --chars;
  }
  return i;
}

// The functions that call this return NULL as soon as any argument is NULL.
bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

// A negative count is clamped to 0 and gives empty text. A count past the end returns the whole
// text, because Offset stops at the end. Example: jet_left('abcdef', 3) gives 'abc'.
void Left(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string s = TextArg(argv[0]);
  const auto n = std::max<sqlite3_int64>(0, sqlite3_value_int64(argv[1]));
  const std::string r = s.substr(0, Offset(s, static_cast<std::size_t>(n)));
  sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void Right(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string s = TextArg(argv[0]);
  const std::size_t len = types::Utf8Length(s);
  const auto n = static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_value_int64(argv[1])));
  // The n >= len case returns the whole text, so len - n never wraps below zero. Example: 'abcdef'
  // with n = 2 gives len 6, Offset(s, 4) = 4, and the result 'ef'.
  const std::string r = n >= len ? s : s.substr(Offset(s, len - n));
  sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void Mid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string s = TextArg(argv[0]);
  // The 1-based start is clamped to at least 1, and the optional length to at least 0. Example:
  // ('abcdef', 2, 3) gives b = 1, then 'bcdef', then 'bcd'. A start past the end yields empty
  // text, because Offset returns s.size().
  const auto start =
      static_cast<std::size_t>(std::max<sqlite3_int64>(1, sqlite3_value_int64(argv[1])));
  const std::size_t b = Offset(s, start - 1);
  std::string r = s.substr(b);
  if (argc > 2)
    r = r.substr(0, Offset(r, static_cast<std::size_t>(
                                  std::max<sqlite3_int64>(0, sqlite3_value_int64(argv[2])))));
  sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void Len(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(types::Utf8Length(TextArg(argv[0]))));
}

// There are two forms: (text, find) and (start, text, find). With three arguments, `first` shifts
// past the start argument. Both texts are lower-cased, so the search ignores case. The result is a
// 1-based character position, or 0 when not found. Example: (3, 'abcabc', 'B') searches from byte
// 2, finds 'b' at byte 4, and returns 4 + 1 = 5.
void InStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  int first = 0;
  std::size_t start = 0;
  if (argc == 3) {
    start = static_cast<std::size_t>(std::max<sqlite3_int64>(1, sqlite3_value_int64(argv[0])) - 1);
    first = 1;
  }
  const std::string s = types::ToLower(TextArg(argv[first]));
  const std::string find = types::ToLower(TextArg(argv[first + 1]));
  const auto at = s.find(find, Offset(s, start));
  sqlite3_result_int64(ctx, at == std::string::npos ? 0
                                                    : static_cast<sqlite3_int64>(
                                                          types::Utf8Length(s.substr(0, at)) + 1));
}

// Unlike the others, Nz does not use AnyNull. A non-NULL first argument is returned as is.
// Otherwise the second argument is returned, even when it is NULL. With one argument, empty text
// is returned.
void Nz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_NULL) return sqlite3_result_value(ctx, argv[0]);
  if (argc > 1) return sqlite3_result_value(ctx, argv[1]);
  sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void Now(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_double(ctx, types::NowDays());
}
void Date(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_double(ctx, std::floor(types::NowDays()));
}
void Time(sqlite3_context* ctx, int, sqlite3_value**) {
  const double now = types::NowDays();
  sqlite3_result_double(ctx, now - std::floor(now));
}

void CStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string s = TextArg(argv[0]);
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Integers and floats pass through as doubles. Text goes through types::ParseNumber, whose nullopt
// means the value is not a number.
std::optional<double> NumberArg(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return sqlite3_value_double(v);
    default:
      return types::ParseNumber(TextArg(v));
  }
}

// nearbyint rounds in the current rounding mode, which by default is to nearest with ties to even:
// 2.5 gives 2 and 3.5 gives 4. Errors use the "number|message" text form that jet_fail also
// raises.
void CLng(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto n = NumberArg(argv[0]);
  if (!n) return sqlite3_result_error(ctx, "3421|Data type conversion error.", -1);
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::nearbyint(*n)));
}

void CDbl(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto n = NumberArg(argv[0]);
  if (!n) return sqlite3_result_error(ctx, "3421|Data type conversion error.", -1);
  sqlite3_result_double(ctx, *n);
}

// The words "true" and "false" are checked first, in any case. Any other value must be numeric:
// nonzero gives -1 and zero gives 0.
void CBool(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string t = types::ToLower(TextArg(argv[0]));
  if (t == "true") return sqlite3_result_int(ctx, -1);
  if (t == "false") return sqlite3_result_int(ctx, 0);
  auto n = NumberArg(argv[0]);
  if (!n) return sqlite3_result_error(ctx, "3421|Data type conversion error.", -1);
  sqlite3_result_int(ctx, *n != 0 ? -1 : 0);
}

void Val(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // strtod reads only a leading number and ignores the rest. Example: '12abc' gives 12, and text
  // with no leading number gives 0.
  sqlite3_result_double(ctx, std::strtod(TextArg(argv[0]).c_str(), nullptr));
}

void Int(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // floor rounds toward negative infinity, so -2.5 gives -3.
  sqlite3_result_double(ctx, std::floor(sqlite3_value_double(argv[0])));
}

// jet_fail(text): fails the statement with the text as its error (the rule triggers' way to
// raise a message chosen by a CASE, which RAISE cannot take).
void Fail(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  sqlite3_result_error(context, text ? text : "3421|Data type conversion error.", -1);
}

}  // namespace

// There is one entry per name and argument count, so jet_mid, jet_instr and jet_nz are registered
// twice. SQLITE_INNOCUOUS lets schema objects such as the rule triggers call these functions. Only
// the clock functions lack SQLITE_DETERMINISTIC, so each of their calls reads the time anew.
void RegisterFunctions(sqlite3* db) {
  struct Entry {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  static constexpr Entry kFunctions[] = {
      {"jet_fail", 1, Fail, true},   {"jet_left", 2, Left, true},   {"jet_right", 2, Right, true},
      {"jet_mid", 2, Mid, true},     {"jet_mid", 3, Mid, true},     {"jet_len", 1, Len, true},
      {"jet_instr", 2, InStr, true}, {"jet_instr", 3, InStr, true}, {"jet_nz", 1, Nz, true},
      {"jet_nz", 2, Nz, true},       {"jet_now", 0, Now, false},    {"jet_date", 0, Date, false},
      {"jet_time", 0, Time, false},  {"jet_cstr", 1, CStr, true},   {"jet_clng", 1, CLng, true},
      {"jet_cdbl", 1, CDbl, true},   {"jet_cbool", 1, CBool, true}, {"jet_val", 1, Val, true},
      {"jet_int", 1, Int, true},
  };
  for (const auto& f : kFunctions) {
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr);
  }
}

}  // namespace standin
