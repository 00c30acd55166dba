#pragma once
// The headless command language of the stand-in: one command per line, words separated by
// blanks, "double quotes" around words with blanks, '#' starts a comment line. Commands that
// take a statement (execute, create-query) take the rest of the line as it stands. A design
// object's text can follow its command as a here-document (`add module Utils <<END` ... `END`).
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "standins/access/app/Application.h"

namespace standin {

class ScriptRunner {
 public:
  ScriptRunner(std::shared_ptr<StandinApplication> app, std::ostream& out, std::ostream& err);

  // Runs commands until the input ends or `quit`; stops at the first failing command unless it
  // is prefixed with `try`. The result is the program's exit code: 0 when every command that
  // had to succeed succeeded, 1 otherwise.
  int Run(std::istream& in, const std::string& sourceName = "<stdin>");

  // The help text of the commands.
  static std::string Help();

  // Further commands (the user-interface side's): tried for a command this runner does not
  // know; true when the extension ran it. It writes its output to `out`.
  using Extension = std::function<bool(const std::vector<std::string>& words, std::ostream& out)>;
  void AddExtension(Extension extension);

 private:
  void Execute(const std::string& line, std::istream& in, int& lineNumber);
  // The host's command bars with a database open; raises otherwise.
  host::office::CommandBars& Bars() const;
  // The relations, custom command bars and specifications for `list` (only: a kind word or
  // empty for all).
  void ListExtras(const std::string& only) const;

  std::shared_ptr<StandinApplication> app_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<Extension> extensions_;
};

// Words of a command line: blanks separate, "..." groups (with \" for a quote).
std::vector<std::string> SplitCommandLine(const std::string& line);

// The host object type of a kind word ("form", "query", "datamacro", ... or a number);
// raises std::invalid_argument for an unknown word.
int ObjectTypeOfWord(const std::string& word);
std::string WordOfObjectType(int type);

// A field type word of create-table ("text", "long", "autonumber" ...): its data type, standard
// size and whether it numbers itself; raises std::invalid_argument for an unknown word.
struct FieldTypeWord {
  const char* word;
  int type;
  int size;
  bool autoIncrement;
};
const FieldTypeWord& FieldTypeOfWord(const std::string& word);

}  // namespace standin
