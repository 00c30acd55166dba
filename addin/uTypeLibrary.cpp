/*
 * Turns the add-in's XML type-library description into plain structs and binds dispatch handlers
 * to it. ParseTypeLibrary reads the library element first, then every interface with its methods,
 * then every coclass. Only after that does it check that each named base interface exists.
 * AddInTypeLibrary parses the embedded description once, into a function-local static that later
 * calls share. TypeLibMembers walks an interface's methods through AllMethods, bases first, and
 * pairs each one with the handler of the same name, so dispatch ids and parameter names come from
 * the description.
 */
#include "addin/uTypeLibrary.h"

#include <pugixml.hpp>

#include <algorithm>
#include <stdexcept>

#include "resources/typelib/TypeLibrary.h"

namespace tavro {

namespace {

// Throws for a missing attribute and names the element and its name attribute, so the faulty entry
// can be found. An attribute that is present but empty passes and yields "".
std::string Required(const pugi::xml_node& node, const char* attribute) {
  const pugi::xml_attribute a = node.attribute(attribute);
  if (!a) {
    throw std::runtime_error("Type library: <" + std::string(node.name()) + " name=\"" +
                             node.attribute("name").value() + "\"> has no attribute " + attribute);
  }
  return a.value();
}

com::Guid RequiredGuid(const pugi::xml_node& node) {
  const std::string text = Required(node, "uuid");
  const auto guid = com::Guid::TryParse(text);
  if (!guid) throw std::runtime_error("Type library: malformed uuid \"" + text + "\"");
  return *guid;
}

// Splits the list at spaces and compares each piece; for "in out retval" it checks "in", then
// "out", then "retval". When no further space exists, end is the list's size and pos moves past
// it, which ends the loop.
bool HasWord(std::string_view list, std::string_view word) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    const std::size_t end = std::min(list.find(' ', pos), list.size());
    if (list.substr(pos, end - pos) == word) return true;
    pos = end + 1;
  }
  return false;
}

// A parameter whose dir includes retval only sets HasResult and is left out of Params, so Params
// holds just what a caller passes. std::stoi throws for a dispid that is not a number.
TTypeLibMethod ReadMethod(const pugi::xml_node& node) {
  TTypeLibMethod method;
  method.Name = Required(node, "name");
  method.DispId = std::stoi(Required(node, "dispid"));
  for (const pugi::xml_node param : node.children("param")) {
    if (HasWord(param.attribute("dir").value(), "retval")) {
      method.HasResult = true;
    } else {
      method.Params.push_back(Required(param, "name"));
    }
  }
  return method;
}

}  // namespace

const TTypeLibInterface& TTypeLibrary::Interface(std::string_view name) const {
  for (const auto& i : Interfaces) {
    if (i.Name == name) return i;
  }
  throw std::out_of_range("Type library " + Name + " has no interface " + std::string(name));
}

const TTypeLibClass& TTypeLibrary::Class(std::string_view name) const {
  for (const auto& c : Classes) {
    if (c.Name == name) return c;
  }
  throw std::out_of_range("Type library " + Name + " has no class " + std::string(name));
}

// Recurses through Base before appending the interface's own methods. For A derived from B, the
// result is B's methods followed by A's.
std::vector<TTypeLibMethod> TTypeLibrary::AllMethods(std::string_view interfaceName) const {
  const TTypeLibInterface& itf = Interface(interfaceName);
  std::vector<TTypeLibMethod> methods =
      itf.Base.empty() ? std::vector<TTypeLibMethod>{} : AllMethods(itf.Base);
  methods.insert(methods.end(), itf.Methods.begin(), itf.Methods.end());
  return methods;
}

TTypeLibrary ParseTypeLibrary(std::string_view xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    throw std::runtime_error(std::string("Type library description is not well-formed: ") +
                             parsed.description() + " at offset " + std::to_string(parsed.offset));
  }
  const pugi::xml_node root = doc.child("library");
  if (!root) throw std::runtime_error("Type library description has no <library> element");
  TTypeLibrary lib;
  lib.Name = Required(root, "name");
  lib.HelpString = root.attribute("helpstring").value();
  lib.LibId = RequiredGuid(root);
  lib.Version = Required(root, "version");
  lib.Lcid = root.attribute("lcid").as_int();
  for (const pugi::xml_node node : root.children("interface")) {
    TTypeLibInterface itf;
    itf.Name = Required(node, "name");
    itf.Iid = RequiredGuid(node);
    itf.Base = node.attribute("base").value();
    // Any non-empty value counts, so imported="0" also marks the interface imported.
    itf.Imported = !std::string_view(node.attribute("imported").value()).empty();
    for (const pugi::xml_node method : node.children("method")) {
      itf.Methods.push_back(ReadMethod(method));
    }
    lib.Interfaces.push_back(std::move(itf));
  }
  for (const pugi::xml_node node : root.children("coclass")) {
    TTypeLibClass cls;
    cls.Name = Required(node, "name");
    cls.Clsid = RequiredGuid(node);
    for (const pugi::xml_node impl : node.children("implements")) {
      cls.Interfaces.push_back(Required(impl, "interface"));
      // When several implements entries are marked default, the last one wins; with none,
      // DefaultInterface stays empty.
      if (impl.attribute("default").as_bool()) cls.DefaultInterface = cls.Interfaces.back();
    }
    lib.Classes.push_back(std::move(cls));
  }
  // Runs after all interfaces are read, so a base may be declared after the interface that names
  // it.
  for (const auto& itf : lib.Interfaces) {
    if (!itf.Base.empty()) lib.Interface(itf.Base);  // a base that is missing throws here
  }
  return lib;
}

const TTypeLibrary& AddInTypeLibrary() {
  // The function-local static is built on first use, so a faulty description throws from that
  // first call.
  static const TTypeLibrary library = ParseTypeLibrary(resources::TypeLibraryText());
  return library;
}

std::vector<com::DispatchMember> TypeLibMembers(
    std::string_view interfaceName,
    std::vector<std::pair<std::string, com::DispatchHandler>> handlers) {
  std::vector<com::DispatchMember> members;
  // Each handler is erased once used. A method name that appears twice along the base chain
  // therefore finds no handler the second time and throws. Handlers left over at the end match no
  // method and throw too.
  for (const TTypeLibMethod& method : AddInTypeLibrary().AllMethods(interfaceName)) {
    auto handler = std::find_if(handlers.begin(), handlers.end(),
                                [&](const auto& h) { return h.first == method.Name; });
    if (handler == handlers.end()) {
      throw std::logic_error("No implementation of " + std::string(interfaceName) +
                             "::" + method.Name);
    }
    members.push_back({.name = method.Name,
                       .dispid = method.DispId,
                       .params = method.Params,
                       .method = std::move(handler->second)});
    handlers.erase(handler);
  }
  if (!handlers.empty()) {
    throw std::logic_error(handlers.front().first + " is no method of " +
                           std::string(interfaceName) + " in the type library");
  }
  return members;
}

}  // namespace tavro
