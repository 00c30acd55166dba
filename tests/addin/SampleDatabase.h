#pragma once
// The sample content of the add-in tests that export a whole database: two tables with data
// (one name beyond ASCII), a relation between them, a query, a form, a report, a macro, a
// module and a database property.
#include <filesystem>
#include <string>

#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uObjectIO.h"
#include "platform/text/TextFile.h"
#include "standins/access/app/Application.h"

namespace addintest {

inline const std::string kReportText =
    "Version =20\nVersionRequired =20\nBegin Report\n    Width =9000\n    Begin\n"
    "        Begin Section\n            Height =567\n            Name =\"Detail\"\n"
    "        End\n    End\nEnd\n";
inline const std::string kMacroText =
    "Version =196611\nColumnsShown =0\nBegin\n    Action =\"Beep\"\nEnd\n";

// Fills the open database of `app`; `scratch` is a folder for the texts loaded.
inline void FillSampleDatabase(standin::StandinApplication& app,
                               const std::filesystem::path& scratch) {
  auto db = app.CurrentDb();
  db->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50), Born DATETIME)");
  db->Execute("CREATE TABLE Orders (OID LONG, CustomerID LONG, Amount CURRENCY)");
  db->Execute("INSERT INTO Customers (ID, Name, Born) VALUES (1, 'M\xC3\xBCller', #1970-05-01#)");
  db->Execute("INSERT INTO Customers (ID, Name, Born) VALUES (2, 'Smith', #1981-11-30#)");
  db->Execute("INSERT INTO Orders (OID, CustomerID, Amount) VALUES (10, 1, 12.5)");
  auto relation = db->CreateRelation("CustomersOrders", "Customers", "Orders",
                                     host::dao::dbRelationDontEnforce);
  auto pair = relation->CreateField("ID");
  pair->SetForeignName("CustomerID");
  relation->Fields()->Append(pair);
  db->Relations()->Append(relation);
  const auto load = [&](host::AcObjectType type, const std::string& name, const std::string& text) {
    const std::filesystem::path file = scratch / "load.txt";
    platform::WriteTextFile(file, text);
    app.LoadFromText(type, name, file.string());
    std::filesystem::remove(file);
  };
  load(host::acQuery, "qryCustomers", enginetest::QueryText("SELECT Customers.* FROM Customers;"));
  load(host::acForm, "frmMain", enginetest::kFormText);
  load(host::acReport, "rptCustomers", kReportText);
  load(host::acMacro, "mcrBeep", kMacroText);
  load(host::acModule, "basTools", enginetest::ModuleText("basTools"));
  EXPECT_TRUE(tavro::SetObjectProperty(*db, "AppTitle", com::Variant(std::string("Kunden")), 10));
}

}  // namespace addintest
