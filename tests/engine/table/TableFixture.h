#pragma once
// Shared set-up of the table tests: a fresh process-wide state with the Access stand-in and a
// new database in a temporary folder, English texts, a log file, and helpers to build tables
// and read them back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/host/Dao.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "standins/access/app/Application.h"
#include "support/TempDir.h"

namespace tabletest {

namespace dao = host::dao;

// One field of a test table.
struct FieldSpec {
  std::string name;
  int type = dao::dbText;
  int size = 0;
  int attributes = 0;
  bool required = false;
};

// A record as text per field (nullopt for null), as the database gives it back.
using Record = std::vector<std::optional<std::string>>;

class TableTest : public ::testing::Test {
 public:
  TableTest();
  ~TableTest() override;

  tavro::TSettingsManager& Settings() { return *globals->SettingsManager; }
  std::shared_ptr<dao::Database> Db() { return app->CurrentDb(); }

  // Creates a table with the fields, and a primary key on the first field when `primaryKey`.
  std::shared_ptr<dao::TableDef> CreateTable(const std::string& name,
                                             const std::vector<FieldSpec>& fields,
                                             bool primaryKey = false);
  // Adds a record: values by field name; fields not named stay as the database sets them.
  void AddRecord(const std::string& table, const std::map<std::string, com::Variant>& values);
  // Every record of a table, fields in table order, values in their text form.
  std::vector<Record> Records(const std::string& table);
  // The names of the database's tables, sorted.
  std::vector<std::string> TableNames();

  // Lines of the log file written since the last call.
  std::vector<std::string> NewLogLines();

  // Closes the database and opens a new empty one (a second file) as the current database.
  void SwitchToNewDatabase(const std::string& fileName);

  testsupport::TempDir tmp;
  std::filesystem::path projectFolder;
  tavro::TGlobalsScope globals;
  std::shared_ptr<standin::StandinApplication> app;

 private:
  std::optional<std::string> oldAppData_;
  std::size_t logLinesSeen_ = 0;
};

}  // namespace tabletest
