#pragma once
// Filling the object lists of the import/export dialog: from the host's system object table,
// from the host's object collections, from the properties, specifications and data macros of
// the open database, and from the project folder with its additional folders. Also the two
// "changed" rules that preset a row's `Selected` field, and the external-file marks.
//
// Every listing reports to an IListProgress (the dialog's status line, progress bar and tabs)
// and logs what it cannot list; a single object the host refuses never stops a listing.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/uDMTavro.h"
#include "platform/com/Variant.h"

namespace tavro {

// What a listing shows while it runs.
class IListProgress {
 public:
  virtual ~IListProgress() = default;
  // A listing of `kind` starts: its tab is disabled and the status line names the caption.
  virtual void ListingStarted(int kind, const std::string& caption) = 0;
  virtual void ProgressMaximum(int maximum) = 0;
  virtual void ProgressStep() = 0;
  // The listing of `kind` ended (also by an error): its tab is enabled when it has rows.
  virtual void ListingEnded(int kind) = 0;
};

// Reads a properties file into the properties table (the properties format's reader). True when
// the file was read.
using TPropertiesFileReader = std::function<bool(const std::filesystem::path&, TPropsTable&)>;

// The local wall-clock date of a file time (what the file system shows the user).
com::DateTime FileTimeToLocalDate(std::filesystem::file_time_type time);

// The export change rule: the object's file in the project folder exists and was last written
// before `lastChange`.
bool ObjectChangedSinceExport(int kind, const std::string& name, com::DateTime lastChange);
// The import change rule: kinds 0-6 only; true when the object does not exist or the file
// (milliseconds dropped) is later than the object's last change. Any error gives false.
bool FileNewerThanObject(int kind, const std::string& name, com::DateTime fileTime);

// The names of the current project's properties that mark external files ("svn:external|...").
// Errors end the walk with what was read.
std::vector<std::string> ReadExternalMarks();
// Whether one of the marks names exactly this kind and object.
bool IsExternal(const std::vector<std::string>& marks, const std::string& name, int kind);

class TObjectLists {
 public:
  TObjectLists(TDMTavro& dm, IListProgress& progress);

  // The table of a kind: the tables list for every kind in all-in-one mode; nullptr for kind 13
  // (its rows go to the properties table) and for values outside 0-15.
  TObjectTable* MemDataOfKind(int kind);

  // Kinds 0-5 and 11 from the system object table (oldest hosts; relations always).
  void FillFromSystemTable(int kind, const std::string& caption);
  // Kinds 0-10 from the host's collections of all objects.
  void FillFromHost(int kind, const std::string& caption);
  // The custom command bars of the host.
  void FillCommandBars();
  void FillProperties();
  void FillSpecifications();
  void FillDataMacros();
  // Every kind from the project folder (ending in a separator) and the additional folders.
  void FillFromFolder(const std::string& folder);

  // Reads kind 13 files of the project folder; without one such files are logged as skipped.
  TPropertiesFileReader ReadPropertiesFile;

 private:
  struct Frame;
  void AddFileEntry(const std::filesystem::path& file, int kind, bool external, int namingPref);
  std::vector<std::pair<std::filesystem::path, std::string>> FilesOf(const std::string& sub,
                                                                     std::string_view mask) const;

  TDMTavro& dm_;
  IListProgress& progress_;
  std::string folder_;  // the folder being scanned
};

}  // namespace tavro
