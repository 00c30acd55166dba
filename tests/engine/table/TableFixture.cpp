/*
 * Gives each table test its own process-wide state in a temporary folder: the constructor points
 * APPDATA there, fills the globals with settings, a log writer and an application of version 11,
 * then creates test.mdb as the current database. The destructor undoes the environment change.
 * Every helper reaches the database through Db() on each call, so after SwitchToNewDatabase they
 * work on the new file. NewLogLines keeps a count of lines already returned, so each call sees
 * only what was logged since the previous call.
 */
#include "TableFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tabletest {

namespace fs = std::filesystem;

TableTest::TableTest() {
  // The old value is saved before setenv overwrites it, so the destructor can put it back, or
  // unset APPDATA if it had none.
  if (const char* old = std::getenv("APPDATA")) oldAppData_ = old;
  setenv("APPDATA", (tmp.path() / "appdata").c_str(), 1);
  fs::create_directories(tmp.path() / "addin");
  projectFolder = tmp.path() / "project";
  fs::create_directories(projectFolder / "Tables");
  // The module path lies inside the "addin" folder created just above.
  globals->ModuleFile = tmp.path() / "addin" / "tavro_svn.so";
  globals->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
  Settings().Language = 2000;
  globals->LogWriter = std::make_unique<tavro::TLogWriter>(tmp.path() / "test.log");
  globals->LogWriter->Enabled = true;
  standin::ApplicationOptions options;
  options.version = 11;
  app = standin::StandinApplication::Create(options);
  // The globals get the same version that was passed in options.version, so code reading either
  // one sees 11.
  globals->Application = app;
  globals->AccessVersion = 11;
  app->NewCurrentDatabase((tmp.path() / "test.mdb").string());
}

// Exceptions from closing are swallowed so that the application is still released and APPDATA is
// still restored when the close fails.
TableTest::~TableTest() {
  try {
    app->CloseCurrentDatabase();
  } catch (const std::exception&) {
  }
  globals->Application.reset();
  if (oldAppData_) {
    setenv("APPDATA", oldAppData_->c_str(), 1);
  } else {
    unsetenv("APPDATA");
  }
}

// Attributes and Required are set only when they differ from the defaults. The table is returned
// as read back from TableDefs after Refresh, not as the object built here. For fields {"ID",
// "Name"} with primaryKey, the index field list is "+ID".
std::shared_ptr<dao::TableDef> TableTest::CreateTable(const std::string& name,
                                                      const std::vector<FieldSpec>& fields,
                                                      bool primaryKey) {
  const auto db = Db();
  const auto table = db->CreateTableDef(name);
  for (const FieldSpec& spec : fields) {
    const auto field = table->CreateField(spec.name, spec.type, spec.size);
    if (spec.attributes != 0) field->SetAttributes(spec.attributes);
    if (spec.required) field->SetRequired(true);
    table->Fields()->Append(field);
  }
  if (primaryKey) {
    const auto index = table->CreateIndex("PrimaryKey");
    index->SetPrimary(true);
    index->SetUnique(true);
    index->SetFieldList("+" + fields.front().name);
    table->Indexes()->Append(index);
  }
  db->TableDefs()->Append(table);
  db->TableDefs()->Refresh();
  return db->TableDefs()->Item(name);
}

void TableTest::AddRecord(const std::string& table,
                          const std::map<std::string, com::Variant>& values) {
  // The values are set in the map's key order, which sorts by field name; fields not named keep
  // what AddNew gives them.
  const auto records = Db()->OpenRecordset(table, dao::dbOpenDynaset);
  records->AddNew();
  for (const auto& [name, value] : values) records->SetValue(name, value);
  records->Update();
  records->Close();
}

// A snapshot is read field by field in table order. Null and Empty both become nullopt, byte
// arrays are kept as their raw bytes in a string, and every other value becomes its toString form.
std::vector<Record> TableTest::Records(const std::string& table) {
  std::vector<Record> result;
  const auto records = Db()->OpenRecordset(table, dao::dbOpenSnapshot);
  const auto fields = records->Fields();
  while (!records->Eof()) {
    Record record;
    for (int i = 0; i < fields->Count(); ++i) {
      const com::Variant value = fields->Item(i)->Value();
      if (value.isNull() || value.isEmpty()) {
        record.emplace_back();
      } else if (value.type() == com::VarType::ByteArray) {
        const auto bytes = value.toBytes();
        record.emplace_back(std::string(bytes.begin(), bytes.end()));
      } else {
        record.emplace_back(value.toString());
      }
    }
    result.push_back(std::move(record));
    records->MoveNext();
  }
  records->Close();
  return result;
}

std::vector<std::string> TableTest::TableNames() {
  std::vector<std::string> names;
  const auto tables = Db()->TableDefs();
  tables->Refresh();
  for (int i = 0; i < tables->Count(); ++i) {
    const auto table = tables->Item(i);
    // rfind at position 0 tests for the prefix, so system tables such as "MSysObjects" are
    // skipped.
    if (table->Name().rfind("MSys", 0) == 0) continue;
    names.push_back(table->Name());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TableTest::NewLogLines() {
  std::vector<std::string> lines;
  std::ifstream in(tmp.path() / "test.log", std::ios::binary);
  std::string line;
  std::size_t index = 0;
  while (std::getline(in, line)) {
    // The log is read in binary mode, so a CR LF line ending leaves a CR, which is removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (index++ >= logLinesSeen_) lines.push_back(line);
  }
  logLinesSeen_ = index;
  return lines;
}

// The old database file stays on disk, so a later test can still link to it by path.
void TableTest::SwitchToNewDatabase(const std::string& fileName) {
  app->CloseCurrentDatabase();
  app->NewCurrentDatabase((tmp.path() / fileName).string());
}

}  // namespace tabletest
