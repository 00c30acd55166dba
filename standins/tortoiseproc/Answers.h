#pragma once
// The answers a user would give in the dialogs, for runs without windows: from a file named
// by $TORTOISEPROC_ANSWERS ("key=value" lines; "#" starts a comment line; "\n" in a value is a
// line break) and from environment variables TORTOISEPROC_<KEY>, which win over the file.
//
// Keys: message (commit message), revision, newname, url, files ("all", or paths separated
// by '*', relative to the command's folder or absolute), confirm (yes/no), username,
// password, cancel (yes: every dialog is cancelled), confirmtimeout (milliseconds the
// "TortoiseSVN" confirmation waits to be closed), propname, propvalue, propdelete (yes/no).
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tortoiseproc {

class Answers {
 public:
  // Reads the file and the environment. Throws std::runtime_error when the answers file is
  // named but cannot be read, or holds a line that is no "key=value".
  static Answers FromEnvironment();

  // Parses the text of an answers file; `source` names it in error messages.
  static Answers Parse(std::string_view text, const std::string& source);

  std::optional<std::string> Get(std::string_view key) const;
  // "yes", "true", "1" and "on" are true; "no", "false", "0" and "off" false; else `fallback`.
  bool Flag(std::string_view key, bool fallback) const;

 private:
  std::map<std::string, std::string> values_;  // keys in lower case
};

// True when no window may open: TORTOISEPROC_HEADLESS=1, or the offscreen platform together
// with an answers file.
bool HeadlessRequested();

}  // namespace tortoiseproc
