#pragma once
// The add-in's type library, read from its description: the library, its interfaces with their
// methods and dispatch ids, and its classes. Dispatch tables and registration are built from it
// so that the two can never disagree.
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"

namespace tavro {

struct TTypeLibMethod {
  std::string Name;
  com::DISPID DispId = com::DISPID_UNKNOWN;
  std::vector<std::string> Params;  // the parameters a caller passes (no return value)
  bool HasResult = false;           // an "out retval" parameter gives the call's result
};

struct TTypeLibInterface {
  std::string Name;
  com::IID Iid;
  std::string Base;  // the interface it derives from; empty for none
  bool Imported = false;
  std::vector<TTypeLibMethod> Methods;  // its own methods, in vtable order
};

struct TTypeLibClass {
  std::string Name;
  com::CLSID Clsid;
  std::string DefaultInterface;
  std::vector<std::string> Interfaces;
};

struct TTypeLibrary {
  std::string Name;
  std::string HelpString;
  com::Guid LibId;
  std::string Version;  // "1.0"
  int Lcid = 0;
  std::vector<TTypeLibInterface> Interfaces;
  std::vector<TTypeLibClass> Classes;

  // Throw std::out_of_range naming what is missing.
  const TTypeLibInterface& Interface(std::string_view name) const;
  const TTypeLibClass& Class(std::string_view name) const;
  // The methods of an interface with those of its bases first, in vtable order.
  std::vector<TTypeLibMethod> AllMethods(std::string_view interfaceName) const;
};

// Reads a description; throws std::runtime_error naming the fault.
TTypeLibrary ParseTypeLibrary(std::string_view xml);
// The module's own type library (parsed once).
const TTypeLibrary& AddInTypeLibrary();

// The dispatch members of an interface (with its bases): each method bound by name to a handler
// of `handlers`, with the library's dispatch id and parameter names. Throws std::logic_error
// when a method has no handler or a handler no method, so that code and library cannot drift
// apart.
std::vector<com::DispatchMember> TypeLibMembers(
    std::string_view interfaceName,
    std::vector<std::pair<std::string, com::DispatchHandler>> handlers);

}  // namespace tavro
