/*
 * Builds a case-insensitive map from keys to scripted dialog answers. Parse reads "key=value"
 * lines. FromEnvironment loads the answers file first and then overwrites entries with matching
 * prefixed environment variables. Get and Flag look keys up in lower case. Values from both
 * sources pass through the same unescaping. HeadlessRequested reads the same environment to decide
 * whether windows may open.
 */
#include "standins/tortoiseproc/Answers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/text/Ascii.h"

extern char** environ;

namespace tortoiseproc {
namespace {

constexpr std::string_view kEnvironmentPrefix = "TORTOISEPROC_";

std::string Lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// Turns a backslash followed by n into a line break and a doubled backslash into one backslash.
// Any other backslash is kept, so backslash-t stays two characters. A doubled backslash followed
// by n becomes a literal backslash and n, because the pair is consumed first.
std::string Unescape(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
      result += value[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      result += value[i];
    }
  }
  return result;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

Answers Answers::Parse(std::string_view text, const std::string& source) {
  Answers answers;
  int lineNumber = 0;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    const std::string_view raw = text.substr(0, newline);
    // The last line need not end in a newline; after it `text` becomes empty and the loop ends.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++lineNumber;
    const std::string_view line = platform::TrimAscii(raw);
    // Blank and '#' lines are skipped but still counted, so error messages give the line number
    // within the file.
    if (line.empty() || line.front() == '#') continue;
    const auto equals = line.find('=');
    // A line without '=', or with only blanks before it, throws: "message" and "=x" both fail. An
    // empty value, as in "message=", is allowed.
    if (equals == std::string_view::npos || platform::TrimAscii(line.substr(0, equals)).empty()) {
      throw std::runtime_error(source + ", line " + std::to_string(lineNumber) +
                               ": expected key=value, found '" + std::string(line) + "'");
    }
    // Keys are trimmed and lower-cased. Values are only unescaped, not trimmed, so "Message = hi"
    // stores " hi" under "message". A repeated key keeps its last value.
    answers.values_[Lower(platform::TrimAscii(line.substr(0, equals)))] =
        Unescape(line.substr(equals + 1));
  }
  return answers;
}

Answers Answers::FromEnvironment() {
  Answers answers;
  // An unset or empty TORTOISEPROC_ANSWERS means no file. The file is read whole in binary mode,
  // so its bytes reach Parse unchanged.
  if (const std::string file = Env("TORTOISEPROC_ANSWERS"); !file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the answers file " + file);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    answers = Parse(text, file);
  }
  // The environment is read after the file, so TORTOISEPROC_<KEY> overrides the same key from the
  // file.
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view variable(*entry);
    if (variable.substr(0, kEnvironmentPrefix.size()) != kEnvironmentPrefix) continue;
    const auto equals = variable.find('=');
    if (equals == std::string_view::npos) continue;
    // TORTOISEPROC_Confirm=yes becomes key "confirm". The prefix itself must match in capitals.
    const std::string key =
        Lower(variable.substr(kEnvironmentPrefix.size(), equals - kEnvironmentPrefix.size()));
    // The variables that steer the program itself are no answers.
    if (key == "answers" || key == "headless" || key == "log") continue;
    answers.values_[key] = Unescape(variable.substr(equals + 1));
  }
  return answers;
}

// The request is lower-cased too, so Get("Message") finds the stored "message".
std::optional<std::string> Answers::Get(std::string_view key) const {
  const auto found = values_.find(Lower(key));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

bool Answers::Flag(std::string_view key, bool fallback) const {
  const auto value = Get(key);
  if (!value) return fallback;
  // Surrounding blanks and letter case are ignored, so " YES " is true. An unrecognised value such
  // as "maybe" falls back just as a missing key does.
  const std::string lower = Lower(platform::TrimAscii(*value));
  if (lower == "yes" || lower == "true" || lower == "1" || lower == "on") return true;
  if (lower == "no" || lower == "false" || lower == "0" || lower == "off") return false;
  return fallback;
}

bool HeadlessRequested() {
  if (Env("TORTOISEPROC_HEADLESS") == "1") return true;
  // TORTOISEPROC_HEADLESS counts only when it is exactly "1"; "yes" or "true" there do not, unlike
  // values read through Flag.
  return Env("QT_QPA_PLATFORM") == "offscreen" && !Env("TORTOISEPROC_ANSWERS").empty();
}

}  // namespace tortoiseproc
