#pragma once
// The add-in's options and their two files.
//
// The configuration file (one per user, XML declared "iso-8859-1") holds the global options;
// the per-database settings file (".tavro" beside the database, twelve lines of Windows-1252
// text with CR LF, or UTF-8 with a byte-order mark when a value has no byte in that code page)
// holds the options of that database, above all its project folder. Other units read the
// options straight from the public fields.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Delphi's delimited list text: entries joined by the delimiter; an entry containing a
// character up to the blank, a double quote or the delimiter is quoted (inner quotes doubled).
// Reading splits at the delimiter and at blanks outside quotes and removes the quotes; a NUL
// character ends the text.
std::string DelimitedText(const std::vector<std::string>& list, char delimiter);
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter);

class TSettingsManager {
 public:
  // Builds the manager with the defaults, fixes ConfigFile, creates the TAVRO folders below the
  // application-data folder, writes a default configuration file when there is none, and loads
  // the settings when `loadNow`. Errors of that load propagate (see LoadSettings).
  explicit TSettingsManager(bool loadNow = true);
  ~TSettingsManager();
  TSettingsManager(const TSettingsManager&) = delete;
  TSettingsManager& operator=(const TSettingsManager&) = delete;

  // --- global options (configuration file) ---
  std::vector<std::string> AdditionalFolders;  // per database in force; ";" text
  bool AllInOne = false;
  bool ApplicationMaximize = false;
  bool AutoCommit = false;
  bool AutoUpdate = false;
  bool ClearRegistry = true;
  int CurrentIndex = 0;
  bool DisableCorrection = false;
  bool EnableTortoise = true;
  bool ExportData = false;
  bool ExportIndexes = false;
  bool ExportLinked = false;
  bool ForceCompile = false;
  int Language = 1000;  // 1000 German, 2000 English
  bool LogErrorsOnly = false;
  std::string LogFileFormat = "\"tavro_svn\"";
  bool Logging = false;
  int MaxRecords = 0;
  int MaxRecordsLinked = 0;
  // The global naming style (0 prefix, 1 suffix, 2 folder), as the configuration file holds it.
  // The style in force is EffectiveNamingPref().
  std::uint8_t NamingPref = 0;
  bool OpenLastDB = false;
  bool Overwrite = true;
  bool OwnRibbon = true;
  int SelectObjects = 0;
  bool SeparateData = false;
  bool SeparateDataLinked = false;
  bool ShowButtons = true;
  bool StructureOnly = false;
  std::vector<std::string> TableProperties{"Description", "RowHeight", "SubdatasheetName"};
  std::string TortoiseProc;  // read only: never written by SaveSettings
  bool UseObjectDate = false;
  bool UseProjectPath = false;
  std::uint16_t ValidObjects = 0xFFFF;  // the global mask
  bool VersionCheck = false;
  std::uint8_t PruvitWarnLevel = 0;
  bool WarnOptical = false;

  // --- per-database options (".tavro" file) ---
  std::string ProjectFolder;
  std::vector<std::string> DataTables;  // comma text; "*" alone means all tables
  std::uint16_t DatabaseValidObjects = 0;
  std::string ExportMethod;
  bool ExportAsk = false;
  std::string ImportMethod;
  bool RunOnDialog = false;
  bool ImportAsk = false;
  bool RunOnBuild = false;
  std::string MDEName;
  // Line 12: the naming style of that database, overriding the global NamingPref; nothing when
  // the last per-database file read had no valid line 12 or none was read.
  std::optional<std::uint8_t> DatabaseNamingPref;

  // --- memory only ---
  bool ImportAsLocal = false;
  std::vector<std::string> GetOptions;  // host option names shown and exported
  std::filesystem::path ConfigFile;
  bool SettingsLoaded = false;

  // Reads the configuration file and the per-database file (`databaseFile`, or the one beside
  // the open database when empty); without a configuration file nothing is read and the result
  // is true. False when the file has no Settings element or a value does not convert (the
  // values converted before stay). A configuration file that is not well-formed XML, or that is
  // read as UTF-8 but holds other bytes, throws platform::XmlError naming the file and the
  // fault; the document and values in memory are left as they were.
  bool LoadSettings(const std::string& databaseFile = {});
  // Writes the configuration file (known keys updated, everything else kept; NamingPref is the
  // global style, never a database's) and the per-database file of the open database. False
  // when either file was not written (the other is written all the same); the values in memory
  // stay either way.
  bool SaveSettings();
  // Builds a new configuration document from the values in memory and saves it (the
  // configuration file only).
  void WriteDefaultConfiguration();

  // The effective project folder: relative to the database's folder with UseProjectPath, with
  // a trailing "/" when the folder exists; empty when none is set.
  std::string GetProjectFolder() const;

  // 1 << kind for kinds 0-15, 0xFFFF otherwise.
  static std::uint16_t KindBit(int kind);
  // Whether all `bits` are set in the effective mask (the database mask while a database is
  // open, else the global mask).
  bool IsKindEnabled(std::uint16_t bits) const;
  void EnableKind(std::uint16_t bits);
  // Sets the effective mask; true when that was the database mask.
  bool SetValidObjects(std::uint16_t mask);
  // The effective mask.
  std::uint16_t EffectiveValidObjects() const;

  // Whether a naming style is one of the three known ones (0, 1, 2).
  static bool IsNamingPref(int style);
  // The naming style in force: the database's (line 12) when one was read, else the global one.
  std::uint8_t EffectiveNamingPref() const;
  // Sets the style of the open database when a database is open (true), else the global style
  // (false). Throws std::out_of_range for a style other than 0, 1 and 2.
  bool SetNamingPref(int style);

  std::string GetAdditionalFolders() const;
  void SetAdditionalFolders(std::string_view text);
  // One trailing separator removed, then looked up without regard to letter case.
  bool IsAdditionalFolder(std::string_view folder) const;
  std::string GetDataTables() const;
  void SetDataTables(std::string_view text);
  bool IsDataTable(std::string_view table) const;
  std::string GetTableProperties() const;
  void SetTableProperties(std::string_view text);

  // The lines of a per-database file (`file`, or the one of the open database when empty)
  // replace `lines` when the file exists. A file that cannot be read as text (a byte the ANSI
  // code page does not have, a file that cannot be opened) leaves `lines` as they are and is
  // logged.
  void ReadDatabaseSettings(std::vector<std::string>& lines, const std::string& file = {}) const;
  // Writes the twelve lines of the open database's per-database file (line 12: the naming style
  // in force), in the ANSI code page or, when a value has no byte there, as UTF-8 with a
  // byte-order mark; false (nothing written) when no database is open or the folder is not
  // writable.
  bool WriteDatabaseSettings(const std::string& projectFolder,
                             const std::string& additionalFolders);

  // The per-database file of the open database (folder of the project, its file name with
  // ".tavro"); throws when no database is open.
  static std::filesystem::path DatabaseSettingsFile();

  // The 125 host option names of a new configuration file.
  static const std::vector<std::string>& DefaultGetOptions();

 private:
  struct Document;
  std::unique_ptr<Document> doc_;
  void ApplyDatabaseLines(const std::vector<std::string>& lines);
  void ResetDatabaseValues();
  bool SaveConfigDocument();
};

}  // namespace tavro
