#pragma once
// Runs Subversion's command-line client for the facts it tells about a working copy. The
// program is started with an argument vector (never through a shell), without any question to
// the user, and in a UTF-8 locale so that paths and XML come back as UTF-8 whatever locale
// the host runs in.
#include <stdexcept>
#include <string>
#include <vector>

namespace tavro {

// svn could not be started, or failed; the text names the command and carries svn's message.
class ESvnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TSvnOutput {
  int ExitCode = 0;
  std::string Out;  // standard output, as svn wrote it
  std::string Err;  // standard error
};

// Runs "svn --non-interactive <arguments>" and waits for it, processing the Qt application's
// events meanwhile (so the host's windows stay alive). Throws ESvnError when svn cannot be
// found or started, or does not end within a minute; a non-zero exit code is returned, not
// thrown.
TSvnOutput RunSvn(const std::vector<std::string>& arguments);

// Runs svn like RunSvn and gives its standard output; a non-zero exit code throws ESvnError
// with `what` (e.g. "svn info of '/work/db'") and svn's own error text.
std::string RunSvnChecked(const std::vector<std::string>& arguments, const std::string& what);

}  // namespace tavro
