#pragma once
// The connection of a SQL Server project (ADO): runs a statement and gives the rows affected,
// or runs a query and gives its rows. Server errors raise HostError with the server's message.
#include <memory>
#include <string>

#include "addin/host/Collection.h"
#include "addin/host/HostError.h"
#include "platform/com/Variant.h"

namespace host::ado {

// ObjectStateEnum.
inline constexpr int adStateClosed = 0;
inline constexpr int adStateOpen = 1;

// One column of the current row.
class Field {
 public:
  virtual ~Field() = default;
  virtual std::string Name() const = 0;
  virtual com::Variant Value() const = 0;
};

// Forward-only rows of a query.
class Recordset {
 public:
  virtual ~Recordset() = default;
  virtual bool Eof() const = 0;  // ADO's EOF (a macro name in C++)
  virtual void MoveNext() = 0;
  virtual std::shared_ptr<Collection<Field>> Fields() = 0;
  // The value of a column of the current row by name; raises 3265 for an unknown name.
  virtual com::Variant Value(const std::string& column) const = 0;
  virtual void Close() = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::string ConnectionString() const = 0;
  virtual int State() const = 0;  // adStateOpen or adStateClosed
  // Opens the connection; an empty string reuses the one given before.
  virtual void Open(const std::string& connectionString = {}) = 0;
  virtual void Close() = 0;
  // Runs a statement; the result is the number of rows (or objects) it affected.
  virtual int Execute(const std::string& sql) = 0;
  // Runs a query and gives its rows.
  virtual std::shared_ptr<Recordset> OpenRecordset(const std::string& sql) = 0;
};

// Makes new connections (the add-in's "new ADO connection with this connection string").
class ConnectionFactory {
 public:
  virtual ~ConnectionFactory() = default;
  // A new, open connection; raises when the server or database cannot be reached.
  virtual std::shared_ptr<Connection> Connect(const std::string& connectionString) = 0;
};

}  // namespace host::ado
