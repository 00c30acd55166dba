#pragma once
// The stand-in SQL Server of server projects (.adp): one SQLite file per data source and
// initial catalog below the folder TAVRO_SQLSERVER_DIR. It keeps views, procedures and
// functions as text (sys.objects, syscomments split into 4000-character rows), runs CREATE,
// ALTER and DROP of them, and holds ordinary tables.
#include <filesystem>
#include <memory>
#include <string>

#include "addin/host/Ado.h"

namespace standin {

struct ServerLocation {
  std::string dataSource;
  std::string catalog;
  std::filesystem::path file;
};

// Where a connection string's database lives; raises when TAVRO_SQLSERVER_DIR is not set or
// the string names no data source or catalog.
ServerLocation ResolveServer(const std::string& connectionString);

// A new, open connection (the database file is made on first use, as a new catalog).
std::shared_ptr<host::ado::Connection> OpenServerConnection(const std::string& connectionString);

class ServerConnectionFactory : public host::ado::ConnectionFactory {
 public:
  std::shared_ptr<host::ado::Connection> Connect(const std::string& connectionString) override {
    return OpenServerConnection(connectionString);
  }
};

}  // namespace standin
