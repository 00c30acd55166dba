/*
 * Parses regsvr32-style arguments into options, loads the named module through com::Module, checks
 * that it exports the register or unregister entry point, calls it and maps each outcome to an
 * exit code. Parse reports its failure through `problem`. A failed parse leaves no options to
 * consult, so Silent decides on its own whether that message is printed. Once parsing succeeds,
 * every message goes through one lambda that honours /s.
 */
#include "Regsvr32.h"

#include <optional>

#include "platform/com/HResult.h"
#include "platform/com/Module.h"

namespace regsvr32 {

namespace {

constexpr const char* kUsage = "Usage: regsvr32 [/u] [/s] <module>";

struct Options {
  bool unregister = false;
  bool silent = false;
  std::string module;
};

// An option is "/x" or "-x" (any case); anything longer is the module, so that absolute paths
// ("/home/...") are never taken for options. "--" ends the options.
bool IsOption(const std::string& arg) {
  // A two-character argument such as "/u" or "-S" is an option. The second test excludes "--", so
  // Parse can treat it as the end marker. A lone "/" or "-" (size 1) counts as a module name.
  return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-') && arg[1] != '-';
}

char OptionLetter(const std::string& arg) {
  // Setting bit 0x20 turns an ASCII capital into its lower-case letter and leaves lower-case
  // letters as they are, so "/U" and "/u" both give 'u'. Call it only on an argument IsOption
  // accepted, since it reads the second character.
  return static_cast<char>(arg[1] | 0x20);
}

// Walks the arguments once, so options may come before or after the module: {"file.so", "/u"}
// unregisters file.so. After "--", even "/u" is taken as the module. Returns nothing and fills
// `problem` on an unknown option, a second module or no module at all.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string& problem) {
  Options options;
  bool optionsEnded = false;
  for (const auto& arg : args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && IsOption(arg)) {
      const char letter = OptionLetter(arg);
      if (letter == 'u') {
        options.unregister = true;
      } else if (letter == 's') {
        options.silent = true;
      } else {
        problem = "Unknown option \"" + arg + "\".";
        return std::nullopt;
      }
      continue;
    }
    // A second non-option argument is an error; it does not replace the first.
    if (!options.module.empty()) {
      problem = "More than one module given (\"" + options.module + "\", \"" + arg + "\").";
      return std::nullopt;
    }
    options.module = arg;
  }
  if (options.module.empty()) {
    problem = "No module given.";
    return std::nullopt;
  }
  return options;
}

// Redoes the /s scan apart from Parse, which returns no Options on failure. It stops at "--" as
// Parse does, so {"--", "/s"} is not silent. Unlike Parse, it also sees a /s that comes after the
// argument that made parsing fail.
bool Silent(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--") return false;
    if (IsOption(arg) && OptionLetter(arg) == 's') return true;
  }
  return false;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string problem;
  const auto options = Parse(args, problem);
  if (!options) {
    // Usage errors print the problem and the usage line on `err` unless /s appeared, and always
    // give kBadArguments.
    if (!Silent(args)) err << problem << '\n' << kUsage << '\n';
    return kBadArguments;
  }
  // The same name picks the export to look for and appears in every message below.
  const char* entry = options->unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // Captures `options` by reference. With /s set, every message below is dropped, but the exit
  // code still tells the outcome.
  const auto report = [&](std::ostream& stream, const std::string& text) {
    if (!options->silent) stream << text << '\n';
  };
  try {
    // Any com::ComError thrown in this block, whether by loading the module or by the calls below,
    // ends as kLoadFailed.
    const com::Module module(options->module);
    // A module that loads but lacks the entry point gets its own code, distinct from a call that
    // fails.
    if (!module.HasExport(entry)) {
      report(err,
             options->module + " was loaded, but the entry point " + entry + " was not found.");
      return kEntryPointMissing;
    }
    const com::HRESULT hr =
        options->unregister ? module.UnregisterServer() : module.RegisterServer();
    // A failing HRESULT from the entry point is reported by the name HResultName gives it and
    // returns kCallFailed.
    if (com::Failed(hr)) {
      report(err, std::string(entry) + " in " + options->module +
                      " failed. Return code was: " + com::HResultName(hr));
      return kCallFailed;
    }
    report(out, std::string(entry) + " in " + options->module + " succeeded.");
    return kSuccess;
  } catch (const com::ComError& e) {
    report(err, e.what());
    return kLoadFailed;
  }
}

}  // namespace regsvr32
