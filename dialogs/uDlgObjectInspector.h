#pragma once
// A read-only list of what the host knows about one database object: its properties and a few
// facts of its definition, sorted by name. A missing object gives an empty list.
#include <QDialog>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Variant.h"

namespace Ui {
class TDlgObjectInspector;
}

namespace tavro {

// The text the inspector shows for a value: byte arrays of 16 bytes as a GUID in braces, other
// byte arrays as hex, Null and Empty as nothing.
std::string InspectorValueText(const com::Variant& value);

// The properties of the object `name` of `kind` as (name, value) rows, in the host's order.
std::vector<std::pair<std::string, std::string>> ReadObjectProperties(int kind,
                                                                      const std::string& name);

class TDlgObjectInspector : public QDialog {
  Q_OBJECT
 public:
  TDlgObjectInspector(int kind, const std::string& name, QWidget* parent = nullptr);
  ~TDlgObjectInspector() override;

 private:
  std::unique_ptr<Ui::TDlgObjectInspector> ui_;
};

}  // namespace tavro
