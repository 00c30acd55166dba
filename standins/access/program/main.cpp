// access-standin [file] [TAVRO#...] [--access-version N] [--headless] [--script FILE]
//
// Without --headless: the main window with the navigation pane. With --headless: runs the
// commands of the script file (or of standard input) and exits with 0 when all succeeded.
#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "standins/access/app/Application.h"
#include "standins/access/app/Script.h"
#include "standins/access/program/MainWindow.h"

namespace {

constexpr const char* kUsage =
    R"TEXT(Usage: access-standin [FILE] [TAVRO#...] [--access-version N] [--headless] [--script FILE]

The Access stand-in. Opens FILE (a database or project) when it is given.

Options:
  --access-version N   the host version to be: 9, 10, 11, 12 or 14 (default: the variable
                       ACCESS_STANDIN_VERSION, else 11); "SysCmd(7)" reports "N.0"
  --headless           no window: run commands from the script file or standard input
  --script FILE        the commands to run (implies --headless)
  --help               this text

Every argument (the file, TAVRO#... and the options) is the host's command line as add-ins
read it.

)TEXT";

struct Arguments {
  std::string file;
  int version = 0;
  bool headless = false;
  std::string script;
  bool help = false;
};

Arguments Parse(const std::vector<std::string>& args) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* option) {
      if (i + 1 >= args.size()) throw std::invalid_argument(std::string(option) + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      parsed.help = true;
    } else if (a == "--headless") {
      parsed.headless = true;
    } else if (a == "--script") {
      parsed.script = value("--script");
      parsed.headless = true;
    } else if (a == "--access-version") {
      const std::string v = value("--access-version");
      try {
        parsed.version = std::stoi(v);
      } catch (const std::exception&) {
        parsed.version = -1;
      }
      if (!standin::IsSupportedVersion(parsed.version)) {
        throw std::invalid_argument("--access-version " + v + ": not 9, 10, 11, 12 or 14");
      }
    } else if (a.rfind("--", 0) == 0) {
      throw std::invalid_argument("unknown option " + a);
    } else if (a.size() >= 6 && std::equal(a.begin(), a.begin() + 6, "TAVRO#",
                                           [](char x, char y) { return std::toupper(x) == y; })) {
      // The build request and what follows it belong to the add-in.
      break;
    } else if (parsed.file.empty()) {
      parsed.file = a;
    }
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Arguments arguments;
  try {
    arguments = Parse(args);
    if (arguments.version == 0) arguments.version = standin::VersionFromEnvironment(11);
  } catch (const std::exception& error) {
    std::cerr << "access-standin: " << error.what() << "\n" << kUsage;
    return 2;
  }
  if (arguments.help) {
    std::cout << kUsage << standin::ScriptRunner::Help();
    return 0;
  }
  if (arguments.headless && !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication qt(argc, argv);
  auto app = standin::StandinApplication::Create({arguments.version, args, nullptr});
  app->SetQuitHandler([] { QCoreApplication::quit(); });
  try {
    if (!arguments.file.empty()) app->OpenCurrentDatabase(arguments.file);
  } catch (const std::exception& error) {
    std::cerr << "access-standin: " << error.what() << "\n";
    if (arguments.headless) return 1;
  }
  if (arguments.headless) {
    standin::ScriptRunner runner(app, std::cout, std::cerr);
    int code = 0;
    if (arguments.script.empty()) {
      code = runner.Run(std::cin, "<stdin>");
    } else {
      std::ifstream script(arguments.script);
      if (!script) {
        std::cerr << "access-standin: cannot read the script '" << arguments.script << "'\n";
        return 1;
      }
      code = runner.Run(script, arguments.script);
    }
    app->CloseCurrentDatabase();
    return code;
  }
  standin::MainWindow window(app);
  window.show();
  return qt.exec();
}
