// access-standin [file] [TAVRO#...] [--access-version N] [--language de|en] [--headless]
//                [--script FILE]
//
// Loads the add-ins registered in the registry stand-in, then opens the file. Without
// --headless: the main window (navigation pane, ribbon or menus and toolbars, the VBA editor).
// With --headless: runs the commands of the script file (or of standard input) and exits with 0
// when all succeeded.
#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "standins/access/app/Application.h"
#include "standins/access/app/Script.h"
#include "standins/access/ui/Host.h"
#include "standins/access/ui/UiCommands.h"
#include "standins/access/window/HostWindow.h"

namespace {

// Printed after a parse error, and with --help, where the script and UI command help follow it.
constexpr const char* kUsage =
    R"TEXT(Usage: access-standin [FILE] [TAVRO#...] [--access-version N] [--language de|en]
                      [--headless] [--script FILE]

The Access stand-in. Opens FILE (a database or project) when it is given.

Options:
  --access-version N   the host version to be: 9, 10, 11, 12 or 14 (default: the variable
                       ACCESS_STANDIN_VERSION, else 11); "SysCmd(7)" reports "N.0"
  --language de|en     the host's language: its built-in menus ("E&xtras" or "&Tools")
                       (default: en)
  --headless           no window: run commands from the script file or standard input
  --script FILE        the commands to run (implies --headless)
  --help               this text

Every argument (the file, TAVRO#... and the options) is the host's command line as add-ins
read it.

)TEXT";

// A version of 0 means none was given; main then takes it from the environment.
struct Arguments {
  std::string file;
  int version = 0;
  standin::HostLanguage language = standin::HostLanguage::English;
  bool headless = false;
  std::string script;
  bool help = false;
};

// The first argument that is not an option becomes the file, and later such arguments are ignored;
// an unknown option or a missing value throws invalid_argument.
Arguments Parse(const std::vector<std::string>& args) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns the next argument and moves i past it, so the value is not parsed again as an
    // argument.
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
        // A value that is not a number becomes -1, so it goes through the same check as an
        // unsupported number.
        parsed.version = -1;
      }
      if (!standin::IsSupportedVersion(parsed.version)) {
        throw std::invalid_argument("--access-version " + v + ": not 9, 10, 11, 12 or 14");
      }
    } else if (a == "--language") {
      parsed.language = standin::LanguageOfCode(value("--language"));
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
  // The program name is dropped; the whole list is also passed to the host as the command line
  // that add-ins read.
  const std::vector<std::string> args(argv + 1, argv + argc);
  Arguments arguments;
  try {
    arguments = Parse(args);
    if (arguments.version == 0) arguments.version = standin::VersionFromEnvironment(11);
  } catch (const std::exception& error) {
    std::cerr << "access-standin: " << error.what() << "\n" << kUsage;
    // Exit code 2 marks a usage error.
    return 2;
  }
  if (arguments.help) {
    std::cout << kUsage << standin::ScriptRunner::Help() << standin::UiCommandsHelp();
    return 0;
  }
  // Without a window, the offscreen platform is used unless one is already set; it has to be set
  // before QApplication is constructed.
  if (arguments.headless && !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication qt(argc, argv);
  standin::HostOptions options{arguments.version, arguments.language, args, {}, {}};
  std::unique_ptr<standin::HostWindow> window;
  if (!arguments.headless) {
    // The callback reads window by reference, so until the window is created below it passes a
    // null pointer.
    options.showMessage = [&window](const std::string& text) {
      standin::HostWindow::ShowMessage(window.get(), text);
    };
  }
  standin::StandinHost host(std::move(options));
  const auto& app = host.App();
  // A quit from the application ends Qt's event loop.
  app->SetQuitHandler([] { QCoreApplication::quit(); });
  if (!arguments.headless) window = std::make_unique<standin::HostWindow>(host);
  host.Start();
  try {
    // Start may already have opened a file or asked to quit; in either case the file argument is
    // not opened.
    if (!arguments.file.empty() && !app->CurrentFile() && !app->QuitRequested()) {
      app->OpenCurrentDatabase(arguments.file);
    }
  } catch (const std::exception& error) {
    std::cerr << "access-standin: " << error.what() << "\n";
    // With a window, a failed open is only printed and the window still shows.
    if (arguments.headless) return 1;
  }
  if (arguments.headless) {
    standin::ScriptRunner runner(app, std::cout, std::cerr);
    // Lets the script also run the host's UI commands.
    runner.AddExtension([&host](const std::vector<std::string>& words, std::ostream& out) {
      return standin::RunUiCommand(host, words, out);
    });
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
    host.Close();
    // A nonzero script result takes priority; otherwise the application's exit status is returned.
    return code != 0 ? code : app->ExitStatus();
  }
  window->show();
  // A build from the command line may have quit the host before its window showed.
  const int code = app->QuitRequested() ? 0 : qt.exec();
  // The host is closed only after the event loop has ended.
  host.Close();
  return code != 0 ? code : app->ExitStatus();
}
