/*
 * Turns each add-in's custom UI XML into ribbon items and merges them with the host's own tabs,
 * office menu or backstage. LoadXml parses the XML, checks it against a reduced copy of the custom
 * UI schemas, removes undeclared attributes, callbacks the add-in cannot resolve, misplaced
 * elements and repeated ids with a RibbonIssue giving the line, indexes the rest by id and calls
 * onLoad with a RibbonUiObject. View rebuilds the whole tree on each call, asking the get*
 * callbacks and caching each answer per control and attribute until an invalidation clears it.
 * Click finds a visible, enabled control and runs its onAction; the revision counts changes for
 * drawing.
 */
#include "standins/access/ui/Ribbon.h"

#include <QPainter>
#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "addin/host/Picture.h"

namespace standin {

namespace {

namespace office = host::office;

// --- what the custom UI schemas allow (the elements and attributes add-ins use) ---

using Names = std::set<std::string>;

// Every control element accepts this one set, so element-specific limits are not checked: a button
// may carry pressed or itemSize without an issue.
const Names& ControlAttributes() {
  static const Names names{"id",
                           "idMso",
                           "idQ",
                           "tag",
                           "label",
                           "getLabel",
                           "visible",
                           "getVisible",
                           "enabled",
                           "getEnabled",
                           "image",
                           "imageMso",
                           "getImage",
                           "screentip",
                           "getScreentip",
                           "supertip",
                           "getSupertip",
                           "description",
                           "getDescription",
                           "keytip",
                           "getKeytip",
                           "size",
                           "getSize",
                           "showImage",
                           "getShowImage",
                           "showLabel",
                           "getShowLabel",
                           "insertBeforeMso",
                           "insertAfterMso",
                           "insertBeforeQ",
                           "insertAfterQ",
                           "onAction",
                           "itemSize",
                           "title",
                           "getTitle",
                           "style",
                           "getStyle",
                           "expand",
                           "layoutChildren",
                           "align",
                           "helperText",
                           "getHelperText",
                           "isDefinitive",
                           "autoScale",
                           "centerVertically",
                           "columnWidthPercent",
                           "firstColumnMaxWidth",
                           "secondColumnMinWidth",
                           "secondColumnMaxWidth",
                           "pressed",
                           "getPressed"};
  return names;
}

// What an element may hold: its allowed attribute names and the local names of its allowed child
// elements.
struct Rule {
  Names attributes;
  Names children;
};

// The rules by element; `backstageOnly` elements exist only in the 2009 schema.
const std::map<std::string, Rule>& Schema() {
  // Built once, on the first call, by the immediately run lambda.
  static const std::map<std::string, Rule> rules = [] {
    const Names menuItems{"button",        "toggleButton", "checkBox", "menu",   "splitButton",
                          "menuSeparator", "dynamicMenu",  "gallery",  "control"};
    // Ribbon groups and backstage groups share this list, so a ribbon group also accepts
    // primaryItem, topItems and bottomItems.
    const Names groupItems{"button", "toggleButton", "checkBox", "menu", "splitButton", "separator",
                           "labelControl", "box", "buttonGroup", "dynamicMenu", "gallery",
                           "editBox", "comboBox", "dropDown", "control", "dialogBoxLauncher",
                           // backstage groups
                           "primaryItem", "topItems", "bottomItems"};
    const Names backstageItems{"button",     "checkBox",        "editBox",     "dropDown",
                               "radioGroup", "comboBox",        "hyperlink",   "labelControl",
                               "groupBox",   "layoutContainer", "imageControl"};
    std::map<std::string, Rule> r;
    r["customUI"] = {{"xmlns", "onLoad", "loadImage"},
                     {"commands", "ribbon", "backstage", "contextMenus"}};
    r["ribbon"] = {{"startFromScratch"}, {"officeMenu", "qat", "tabs", "contextualTabs"}};
    r["officeMenu"] = {{}, menuItems};
    r["tabs"] = {{}, {"tab"}};
    r["tab"] = {ControlAttributes(), {"group", "firstColumn", "secondColumn"}};
    r["group"] = {ControlAttributes(), groupItems};
    r["menu"] = {ControlAttributes(), menuItems};
    r["splitButton"] = {ControlAttributes(), {"button", "toggleButton", "menu"}};
    r["box"] = {ControlAttributes(), groupItems};
    r["buttonGroup"] = {ControlAttributes(), groupItems};
    // Leaves: each gets the control attributes and no children, so any child element under them is
    // reported and removed.
    for (const char* leaf :
         {"button", "toggleButton", "checkBox", "separator", "menuSeparator", "labelControl",
          "dynamicMenu", "gallery", "editBox", "comboBox", "dropDown", "control",
          "dialogBoxLauncher", "hyperlink", "imageControl", "radioGroup"}) {
      r[leaf] = {ControlAttributes(), {}};
    }
    r["backstage"] = {{"onShow", "onHide"}, {"tab", "button"}};
    // taskGroup and taskFormGroup have no rule of their own, so Check reports and removes them
    // even here, where they are listed.
    r["firstColumn"] = {{}, {"group", "taskGroup", "taskFormGroup"}};
    // Copies the rule just built, so it must stay after the firstColumn line; the same holds for
    // bottomItems below.
    r["secondColumn"] = r["firstColumn"];
    r["primaryItem"] = {{}, {"button", "menu"}};
    r["topItems"] = {{}, backstageItems};
    r["bottomItems"] = r["topItems"];
    r["groupBox"] = {ControlAttributes(), backstageItems};
    r["layoutContainer"] = {ControlAttributes(), backstageItems};
    return r;
  }();
  return rules;
}

// Recognised by prefix: every get* and on* name and loadImage, so onAction, onShow and onHide
// count as callbacks too.
bool IsCallbackAttribute(const std::string& name) {
  return name == "loadImage" || name.rfind("get", 0) == 0 || name.rfind("on", 0) == 0;
}

// Drops a namespace prefix: "mso:button" gives "button"; a name without ':' is returned whole.
std::string LocalName(const char* name) {
  const std::string text(name);
  const auto colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

// --- the host's own ribbon ---

struct BuiltinGroup {
  // Tabs and groups have English and German labels; button labels are English only and are used in
  // either language.
  const char* id;
  const char* en;
  const char* de;
  std::vector<std::pair<const char*, const char*>> buttons;  // imageMso, English label
};
struct BuiltinTab {
  const char* id;
  const char* en;
  const char* de;
  std::vector<BuiltinGroup> groups;
};

const std::vector<BuiltinTab>& BuiltinTabs() {
  // The built-in tabs View starts from, in this order; add-in tabs go after them unless an insert
  // attribute places them elsewhere.
  static const std::vector<BuiltinTab> tabs{
      {"TabHomeAccess",
       "Home",
       "Start",
       {{"GroupViews", "Views", "Ansichten", {{"ViewsModeMenu", "View"}}},
        {"GroupClipboard", "Clipboard", "Zwischenablage", {{"Paste", "Paste"}, {"Copy", "Copy"}}},
        {"GroupRecords", "Records", "Datensätze", {{"RecordsRefreshMenu", "Refresh All"}}}}},
      {"TabCreate",
       "Create",
       "Erstellen",
       {{"GroupCreateTables", "Tables", "Tabellen", {{"CreateTable", "Table"}}},
        {"GroupCreateForms", "Forms", "Formulare", {{"CreateForm", "Form"}}},
        {"GroupCreateReports", "Reports", "Berichte", {{"CreateReport", "Report"}}}}},
      {"TabExternalData",
       "External Data",
       "Externe Daten",
       {{"GroupImport", "Import", "Importieren", {{"ImportTextFile", "Text File"}}},
        {"GroupExport", "Export", "Exportieren", {{"ExportTextFile", "Text File"}}}}},
      {"TabDatabaseTools",
       "Database Tools",
       "Datenbanktools",
       {{"GroupMacro", "Macro", "Makro", {{"VisualBasic", "Visual Basic"}}},
        {"GroupShowHide",
         "Show/Hide",
         "Einblenden/Ausblenden",
         {{"DatabaseRelationships", "Relationships"}}},
        {"GroupAnalyze", "Analyze", "Analysieren", {{"DatabaseDocumenter", "Database Documenter"}}},
        {"GroupDatabaseTools",
         "Database Tools",
         "Datenbanktools",
         {{"DatabaseCompactAndRepair", "Compact and Repair Database"}}}}},
  };
  return tabs;
}

// The office menu items, shown for versions 12 and 13; from 14 on BuiltinBackstage takes their
// place.
const std::vector<std::pair<const char*, const char*>>& BuiltinOfficeMenu() {
  static const std::vector<std::pair<const char*, const char*>> items{
      {"FileNewDatabase", "New"},
      {"FileOpenDatabase", "Open"},
      {"FileSave", "Save"},
      {"FileSaveAsMenuAccess", "Save As"},
      {"FilePrintMenu", "Print"},
      {"FileManageMenu", "Manage"},
      {"FileSendAsAttachment", "E-mail"},
      {"FileCloseDatabase", "Close Database"}};
  return items;
}

const std::vector<std::pair<const char*, const char*>>& BuiltinBackstage() {
  static const std::vector<std::pair<const char*, const char*>> items{
      {"FileSave", "Save"},
      {"FileSaveAs", "Save Database As"},
      {"FileOpen", "Open"},
      {"FileCloseDatabase", "Close Database"},
      {"TabInfo", "Info"},
      {"TabRecent", "Recent"},
      {"TabNew", "New"},
      {"TabPrint", "Print"},
      {"TabPublish", "Save & Publish"},
      {"TabHelp", "Help"},
      {"ApplicationOptionsDialog", "Options"},
      {"FileExit", "Exit"}};
  return items;
}

RibbonItem BuiltinItem(const char* id, const std::string& label, const char* element,
                       const char* imageMso = "") {
  // Built-in items are always large and marked builtIn; tabs and groups get no image.
  RibbonItem item;
  item.id = id;
  item.element = element;
  item.builtIn = true;
  item.label = label;
  item.imageMso = imageMso;
  item.size = "large";
  return item;
}

// --- the ribbon's objects as the add-in sees them ---

class RibbonControlObject final : public com::DispatchImpl<office::IRibbonControl> {
 public:
  RibbonControlObject(std::string id, std::string tag, com::ComPtr<com::IDispatch> context)
      : id_(std::move(id)), tag_(std::move(tag)), context_(std::move(context)) {
    // The Id, Tag and Context members serve IDispatch callers by name; the overrides below give
    // C++ callers the same values.
    AddMember(
        {.name = "Id", .get = [this](const com::DispatchArgs&) { return com::Variant(id_); }});
    AddMember(
        {.name = "Tag", .get = [this](const com::DispatchArgs&) { return com::Variant(tag_); }});
    AddMember({.name = "Context",
               .get = [this](const com::DispatchArgs&) { return com::Variant(context_); }});
  }
  std::string Id() const override { return id_; }
  std::string Tag() const override { return tag_; }
  com::ComPtr<com::IDispatch> Context() const override { return context_; }

 private:
  std::string id_;
  std::string tag_;
  com::ComPtr<com::IDispatch> context_;
};

}  // namespace

// One add-in's part of the ribbon.
struct AddInRibbon {
  // The add-in's friendly name: it tags issues and is what RemoveAddIn matches.
  std::string name;
  std::string text;  // the XML as the add-in gave it
  // Owns every node that root and byId refer to, so those nodes live exactly as long as this
  // struct.
  pugi::xml_document doc;
  pugi::xml_node root;
  com::ComPtr<com::IDispatch> callbacks;
  // Filled after Check, from id attributes only; controls named only by idMso are absent, which
  // makes Click treat them as the host's own.
  std::unordered_map<std::string, pugi::xml_node> byId;
  std::unordered_map<std::string, com::Variant> answers;  // "<id>\x1f<attribute>"
  std::unordered_map<std::string, QImage> images;         // loadImage answers by name
  // One control object per id or idMso, so repeated callbacks of a control get the same object,
  // with the tag it had when first made.
  std::unordered_map<std::string, com::ComPtr<com::IDispatch>> controls;
  // The object passed to onLoad, held here so it stays alive while the add-in is loaded.
  com::ComPtr<com::IDispatch> ribbonUi;
};

// Held by shared_ptr so the RibbonUiObject of each add-in can keep a weak reference and fail once
// the host is gone.
struct RibbonHost::State {
  int version;
  HostLanguage language;
  com::ComPtr<com::IDispatch> context;
  std::vector<std::unique_ptr<AddInRibbon>> addIns;
  std::vector<RibbonIssue> issues;
  std::uint64_t revision = 0;
  std::function<void()> afterCommand;

  int LineOf(const AddInRibbon& addIn, const pugi::xml_node& node) const;
  void Issue(const AddInRibbon& addIn, const pugi::xml_node& node, const std::string& message) {
    issues.push_back({addIn.name, node ? LineOf(addIn, node) : 0, message});
  }
  void Check(AddInRibbon& addIn, pugi::xml_node node, bool v2009);
  com::Variant Ask(AddInRibbon& addIn, const pugi::xml_node& node, const char* attribute);
  com::ComPtr<com::IDispatch> ControlObject(AddInRibbon& addIn, const pugi::xml_node& node);
  RibbonItem Evaluate(AddInRibbon& addIn, const pugi::xml_node& node);
  std::string Text(AddInRibbon& addIn, const pugi::xml_node& node, const char* plain,
                   const char* callback);
  bool Flag(AddInRibbon& addIn, const pugi::xml_node& node, const char* plain,
            const char* callback);
  std::string Label(const char* en, const char* de) const {
    return language == HostLanguage::German ? de : en;
  }
  // Clears the cached answers and images, so the next View asks every callback again; the revision
  // tells windows to redraw.
  void Invalidate(AddInRibbon& addIn) {
    addIn.answers.clear();
    addIn.images.clear();
    ++revision;
  }
};

namespace {

// The ribbon object passed to onLoad: Invalidate and InvalidateControl for one add-in.
class RibbonUiObject final : public com::DispatchImpl<office::IRibbonUI> {
 public:
  RibbonUiObject(std::weak_ptr<RibbonHost::State> state, AddInRibbon* addIn)
      : state_(std::move(state)), addIn_(addIn) {
    AddMember({.name = "Invalidate",
               .method = [this](const com::DispatchArgs&) { return com::Variant(Invalidate()); }});
    AddMember({.name = "InvalidateControl",
               .params = {"ControlID"},
               .method = [this](const com::DispatchArgs& a) {
                 // A failed HRESULT becomes an error that the IDispatch caller sees.
                 const com::HRESULT hr = InvalidateControl(a.String(0));
                 if (com::Failed(hr)) throw com::ComError(hr, "Invalid control id " + a.String(0));
                 return com::Variant();
               }});
  }
  com::HRESULT Invalidate() override {
    auto state = state_.lock();
    // Once the RibbonHost is destroyed the weak state is gone and the call returns E_UNEXPECTED
    // without touching the add-in.
    if (!state) return com::E_UNEXPECTED;
    state->Invalidate(*addIn_);
    return com::S_OK;
  }
  com::HRESULT InvalidateControl(const std::string& id) override {
    auto state = state_.lock();
    if (!state) return com::E_UNEXPECTED;
    // Only ids found in byId are accepted; idMso-only controls give E_INVALIDARG.
    if (!addIn_->byId.count(id)) return com::E_INVALIDARG;
    // The separator keeps ids apart: for id "btn" the prefix "btn\x1f" clears "btn\x1fgetLabel"
    // but not "btn2\x1fgetLabel". Images loaded through loadImage stay cached.
    const std::string prefix = id + '\x1f';
    for (auto it = addIn_->answers.begin(); it != addIn_->answers.end();) {
      it = it->first.rfind(prefix, 0) == 0 ? addIn_->answers.erase(it) : std::next(it);
    }
    ++state->revision;
    return com::S_OK;
  }

 private:
  std::weak_ptr<RibbonHost::State> state_;
  AddInRibbon* addIn_;  // owned by the state, which outlives it while the state lives
};

}  // namespace

int RibbonHost::State::LineOf(const AddInRibbon& addIn, const pugi::xml_node& node) const {
  // pugixml keeps each node's offset in the parsed text.
  const auto offset = std::clamp<std::ptrdiff_t>(node.offset_debug(), 0,
                                                 static_cast<std::ptrdiff_t>(addIn.text.size()));
  return 1 + static_cast<int>(std::count(addIn.text.begin(), addIn.text.begin() + offset, '\n'));
}

// Edits the document in place: whatever the schema does not allow is reported and removed, so
// later steps see only allowed nodes.
void RibbonHost::State::Check(AddInRibbon& addIn, pugi::xml_node node, bool v2009) {
  const auto& schema = Schema();
  const std::string element = LocalName(node.name());
  // Always found: Check starts at a customUI root and descends only into children that have a
  // rule.
  const auto rule = schema.find(element);
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute;) {
    // Taken before the current attribute may be removed, since removal invalidates its handle; the
    // same holds for the children below.
    pugi::xml_attribute next = attribute.next_attribute();
    const std::string name = attribute.name();
    // Namespace declarations are allowed on every element and are never treated as callbacks.
    const bool xmlns = name == "xmlns" || name.rfind("xmlns:", 0) == 0;
    if (!xmlns && !rule->second.attributes.count(name)) {
      Issue(addIn, node, "The '" + name + "' attribute is not declared.");
      node.remove_attribute(attribute);
    } else if (!xmlns && IsCallbackAttribute(name) && name != "onLoad") {
      std::vector<com::DISPID> ids;
      if (!addIn.callbacks ||
          com::Failed(addIn.callbacks->GetIDsOfNames({attribute.value()}, ids))) {
        Issue(addIn, node,
              "Unknown callback name '" + std::string(attribute.value()) + "' in the attribute '" +
                  name + "'.");
        node.remove_attribute(attribute);
      }
    }
    attribute = next;
  }
  for (pugi::xml_node child = node.first_child(); child;) {
    pugi::xml_node next = child.next_sibling();
    if (child.type() != pugi::node_element) {
      child = next;
      continue;
    }
    const std::string name = LocalName(child.name());
    const bool allowedHere = rule->second.children.count(name) > 0 && schema.count(name) > 0;
    // backstage exists only in the 2009 schema and officeMenu only in the 2006 one: a backstage
    // under a 2006 customUI is reported and removed with its contents.
    const bool inSchema = (name != "backstage" || v2009) && (name != "officeMenu" || !v2009);
    if (!allowedHere || !inSchema) {
      Issue(addIn, child,
            "The element '" + name +
                "' is unexpected according to content model of parent "
                "element '" +
                element + "'.");
      node.remove_child(child);
    } else {
      Check(addIn, child, v2009);
    }
    child = next;
  }
}

void RibbonHost::LoadXml(const std::string& name, const std::string& xml,
                         com::ComPtr<com::IDispatch> callbacks) {
  auto& s = *state_;
  auto addIn = std::make_unique<AddInRibbon>();
  addIn->name = name;
  addIn->text = xml;
  addIn->callbacks = std::move(callbacks);
  // Returns before anything is stored, so the add-in has no part in the ribbon and no issue is
  // recorded.
  if (xml.empty()) return;  // the add-in adds nothing
  // Same counting as LineOf, but on the raw text, for the parser's error offset when no node
  // exists yet.
  const auto lineOf = [&](std::ptrdiff_t offset) {
    const auto end = std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(xml.size()));
    return 1 + static_cast<int>(std::count(xml.begin(), xml.begin() + end, '\n'));
  };
  const pugi::xml_parse_result parsed = addIn->doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    s.issues.push_back(
        {name, lineOf(parsed.offset),
         std::string("The custom UI XML is not well-formed: ") + parsed.description()});
    return;
  }
  pugi::xml_node root = addIn->doc.document_element();
  const std::string rootName = root.name();
  const auto colon = rootName.find(':');
  // A prefixed root reads its namespace from the matching declaration: "mso:customUI" looks up
  // xmlns:mso.
  const std::string prefix = colon == std::string::npos ? "" : rootName.substr(0, colon);
  const std::string ns =
      root.attribute(prefix.empty() ? "xmlns" : ("xmlns:" + prefix).c_str()).as_string();
  const bool v2006 = ns == office::kCustomUiNamespace2006;
  // The 2009 namespace counts only from version 14; before that such XML is rejected whole.
  const bool v2009 = ns == office::kCustomUiNamespace2009 && s.version >= 14;
  if (LocalName(root.name()) != "customUI" || (!v2006 && !v2009)) {
    s.issues.push_back({name, lineOf(root.offset_debug()),
                        "The root element is not customUI of a custom UI namespace this "
                        "version reads (" +
                            std::string(office::kCustomUiNamespace2006) +
                            (s.version >= 14 ? std::string(" or ") + office::kCustomUiNamespace2009
                                             : std::string()) +
                            "); nothing of it is loaded."});
    return;
  }
  // Check it; problems are reported with their line and the offending part left out.
  s.Check(*addIn, root, v2009);
  addIn->root = root;
  // Ids: each control's own id; a second control of an id is left out.
  std::function<void(pugi::xml_node)> index = [&](pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string id = child.attribute("id").as_string();
      if (!id.empty() && !addIn->byId.emplace(id, child).second) {
        s.issues.push_back({name, lineOf(child.offset_debug()),
                            "The id '" + id + "' is used twice; the second control is left out."});
        node.remove_child(child);
        continue;
      }
      index(child);
    }
  };
  index(root);
  // The add-in lives in the vector through its unique_ptr, so this pointer stays valid after the
  // move and after later push_backs.
  AddInRibbon* raw = addIn.get();
  s.addIns.push_back(std::move(addIn));
  ++s.revision;
  // onLoad runs only when both the attribute and a callbacks object exist; a failing onLoad is
  // reported but the add-in stays loaded.
  if (const char* onLoad = root.attribute("onLoad").as_string(); *onLoad && raw->callbacks) {
    raw->ribbonUi = com::ComPtr<com::IDispatch>(
        com::MakeObject<RibbonUiObject>(std::weak_ptr<State>(state_), raw).get());
    try {
      com::CallMethod(*raw->callbacks, onLoad, {com::Variant(raw->ribbonUi)});
    } catch (const std::exception& error) {
      s.issues.push_back(
          {name, 0, "The callback '" + std::string(onLoad) + "' failed: " + error.what()});
    }
  }
}

void RibbonHost::AddAddIn(const std::string& name, office::IRibbonExtensibility& extensibility,
                          com::ComPtr<com::IDispatch> callbacks) {
  std::string xml;
  com::HRESULT hr = com::E_FAIL;
  try {
    // Asks for the UI of the Access database ribbon; a raised error or a failed HRESULT is
    // reported and loads nothing.
    hr = extensibility.GetCustomUI(office::kAccessDatabaseRibbonId, &xml);
  } catch (const std::exception& error) {
    state_->issues.push_back(
        {name, 0, std::string("GetCustomUI raised an error: ") + error.what()});
    return;
  }
  if (com::Failed(hr)) {
    state_->issues.push_back({name, 0, "GetCustomUI failed."});
    return;
  }
  LoadXml(name, xml, std::move(callbacks));
}

// --- answers ---

com::ComPtr<com::IDispatch> RibbonHost::State::ControlObject(AddInRibbon& addIn,
                                                             const pugi::xml_node& node) {
  // Keyed by id, else idMso; a control with neither shares the object stored under the empty key.
  const std::string id = node.attribute("id").as_string(node.attribute("idMso").as_string());
  auto& object = addIn.controls[id];
  if (!object) {
    object = com::ComPtr<com::IDispatch>(
        com::MakeObject<RibbonControlObject>(id, node.attribute("tag").as_string(), context).get());
  }
  return object;
}

com::Variant RibbonHost::State::Ask(AddInRibbon& addIn, const pugi::xml_node& node,
                                    const char* attribute) {
  const std::string callback = node.attribute(attribute).as_string();
  const std::string id = node.attribute("id").as_string(node.attribute("idMso").as_string());
  // Cache key "<id>\x1f<attribute>", such as "btn\x1fgetLabel"; the answer stays until Invalidate
  // or InvalidateControl clears it.
  const std::string key = id + '\x1f' + attribute;
  if (auto it = addIn.answers.find(key); it != addIn.answers.end()) return it->second;
  com::Variant answer;
  try {
    answer =
        com::CallMethod(*addIn.callbacks, callback, {com::Variant(ControlObject(addIn, node))});
  } catch (const std::exception& error) {
    issues.push_back(
        {addIn.name, 0, "The callback '" + callback + "' of '" + id + "' failed: " + error.what()});
  }
  // A failing callback leaves an empty Variant, which is cached too, so it is reported once and
  // not asked again until invalidated.
  addIn.answers.emplace(key, answer);
  return answer;
}

std::string RibbonHost::State::Text(AddInRibbon& addIn, const pugi::xml_node& node,
                                    const char* plain, const char* callback) {
  // A callback attribute wins over the plain one; an answer that does not convert gives an empty
  // string.
  if (node.attribute(callback)) {
    const com::Variant answer = Ask(addIn, node, callback);
    return answer.toStringOr("");
  }
  return node.attribute(plain).as_string();
}

bool RibbonHost::State::Flag(AddInRibbon& addIn, const pugi::xml_node& node, const char* plain,
                             const char* callback) {
  if (node.attribute(callback)) {
    const com::Variant answer = Ask(addIn, node, callback);
    try {
      // An empty answer, which includes a failed callback, or one that does not convert counts as
      // true; so does a missing plain attribute.
      return answer.isEmpty() || answer.toBool();
    } catch (const std::exception&) {
      return true;
    }
  }
  return node.attribute(plain).as_bool(true);
}

RibbonItem RibbonHost::State::Evaluate(AddInRibbon& addIn, const pugi::xml_node& node) {
  RibbonItem item;
  item.element = LocalName(node.name());
  item.id = node.attribute("id").as_string();
  if (item.id.empty()) {
    item.id = node.attribute("idMso").as_string();
    // A control named only by idMso is a built-in one that the add-in places.
    item.builtIn = !item.id.empty();
  }
  item.label = Text(addIn, node, "label", "getLabel");
  // A menuSeparator shows its title in place of a label.
  if (item.element == "menuSeparator") item.label = Text(addIn, node, "title", "getTitle");
  item.enabled = Flag(addIn, node, "enabled", "getEnabled");
  item.visible = Flag(addIn, node, "visible", "getVisible");
  item.size = node.attribute("size").as_string(node.attribute("style").as_string("normal"));
  item.imageMso = node.attribute("imageMso").as_string();
  item.description = Text(addIn, node, "description", "getDescription");
  item.supertip = Text(addIn, node, "supertip", "getSupertip");
  item.screentip = Text(addIn, node, "screentip", "getScreentip");
  // getImage asks per control; image asks loadImage once per image name, keeping even an empty
  // picture after a failure, and stays empty without a loadImage attribute.
  if (node.attribute("getImage")) {
    item.image = host::ImageOf(Ask(addIn, node, "getImage"));
  } else if (const char* name = node.attribute("image").as_string(); *name) {
    auto [it, added] = addIn.images.try_emplace(name);
    if (added && addIn.root.attribute("loadImage")) {
      const std::string loader = addIn.root.attribute("loadImage").as_string();
      try {
        it->second = host::ImageOf(com::CallMethod(*addIn.callbacks, loader, {com::Variant(name)}));
      } catch (const std::exception& error) {
        issues.push_back({addIn.name, 0, "The callback '" + loader + "' failed: " + error.what()});
      }
    }
    item.image = it->second;
  }
  // Every element child becomes a child item, so the item carries its whole subtree.
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element) item.children.push_back(Evaluate(addIn, child));
  }
  return item;
}

namespace {

// Inserts `item` among `items` before or after the one named by the node's insert attributes,
// else at the end.
void Place(std::vector<RibbonItem>& items, RibbonItem item, const pugi::xml_node& node) {
  auto at = items.end();
  // Only the first insert attribute that is set counts; when its target is not among items, the
  // item goes to the end. With insertAfterMso="GroupClipboard" inside Home, a group lands between
  // Clipboard and Records.
  for (const auto& [attribute, after] :
       {std::pair{"insertBeforeMso", false}, std::pair{"insertAfterMso", true},
        std::pair{"insertBeforeQ", false}, std::pair{"insertAfterQ", true}}) {
    const std::string target = node.attribute(attribute).as_string();
    if (target.empty()) continue;
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const RibbonItem& i) { return i.id == target; });
    if (found != items.end()) at = after ? std::next(found) : found;
    break;
  }
  items.insert(at, std::move(item));
}

}  // namespace

RibbonView RibbonHost::View() {
  auto& s = *state_;
  RibbonView view;
  // Before version 12 there is no ribbon: every list is empty and the add-ins are not evaluated.
  if (s.version < 12) return view;
  // Rebuilt from scratch on each call, starting from the built-in items; only callback answers and
  // images are cached between calls.
  for (const auto& tab : BuiltinTabs()) {
    RibbonItem item = BuiltinItem(tab.id, s.Label(tab.en, tab.de), "tab");
    for (const auto& group : tab.groups) {
      RibbonItem g = BuiltinItem(group.id, s.Label(group.en, group.de), "group");
      for (const auto& [image, label] : group.buttons) {
        g.children.push_back(BuiltinItem(image, label, "button", image));
      }
      item.children.push_back(std::move(g));
    }
    view.tabs.push_back(std::move(item));
  }
  // From version 14 the host shows a backstage, before that an office menu.
  const auto& menu = s.version >= 14 ? BuiltinBackstage() : BuiltinOfficeMenu();
  auto& place = s.version >= 14 ? view.backstage : view.officeMenu;
  for (const auto& [id, label] : menu) place.push_back(BuiltinItem(id, label, "button", id));

  for (auto& addIn : s.addIns) {
    const pugi::xml_node ribbon = addIn->root.child("ribbon");
    for (pugi::xml_node tab : ribbon.child("tabs").children("tab")) {
      const std::string idMso = tab.attribute("idMso").as_string();
      // A tab with idMso adds its groups to the built-in tab of that id, each placed by its own
      // insert attributes; other tabs become new tabs.
      if (!idMso.empty()) {
        auto host = std::find_if(view.tabs.begin(), view.tabs.end(),
                                 [&](const RibbonItem& i) { return i.id == idMso; });
        if (host == view.tabs.end()) {
          s.issues.push_back({addIn->name, 0, "Unknown tab idMso '" + idMso + "'."});
          continue;
        }
        for (pugi::xml_node group : tab.children("group")) {
          Place(host->children, s.Evaluate(*addIn, group), group);
        }
      } else {
        Place(view.tabs, s.Evaluate(*addIn, tab), tab);
      }
    }
    for (pugi::xml_node item : ribbon.child("officeMenu").children()) {
      Place(view.officeMenu, s.Evaluate(*addIn, item), item);
    }
    // Only 2009 XML can still hold a backstage here, since Check removed it from 2006 XML.
    for (pugi::xml_node item : addIn->root.child("backstage").children()) {
      Place(view.backstage, s.Evaluate(*addIn, item), item);
    }
  }
  return view;
}

namespace {

// A hidden item hides everything below it; the first match in depth-first order wins.
const RibbonItem* FindVisible(const std::vector<RibbonItem>& items, const std::string& id) {
  for (const auto& item : items) {
    if (!item.visible) continue;
    if (item.id == id) return &item;
    if (const auto* found = FindVisible(item.children, id)) return found;
  }
  return nullptr;
}

void DumpItems(std::ostringstream& out, const std::vector<RibbonItem>& items, int depth) {
  for (const auto& item : items) {
    // Two spaces per level, as in "  button btn | Export | enabled | visible".
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << item.element << ' ' << item.id
        << " | " << item.label << " | " << (item.enabled ? "enabled" : "disabled") << " | "
        << (item.visible ? "visible" : "hidden") << '\n';
    DumpItems(out, item.children, depth + 1);
  }
}

}  // namespace

void RibbonHost::Click(const std::string& id) {
  auto& s = *state_;
  // Built again so the control's current visible and enabled answers decide.
  const RibbonView view = View();
  const RibbonItem* item = FindVisible(view.tabs, id);
  if (!item) item = FindVisible(view.officeMenu, id);
  if (!item) item = FindVisible(view.backstage, id);
  if (!item) throw std::runtime_error("the ribbon shows no control '" + id + "'");
  if (!item->enabled) throw std::runtime_error("the ribbon control '" + id + "' is disabled");
  // The first add-in in load order whose byId has the id receives the click; a control without
  // onAction raises.
  for (auto& addIn : s.addIns) {
    auto node = addIn->byId.find(id);
    if (node == addIn->byId.end()) continue;
    const std::string onAction = node->second.attribute("onAction").as_string();
    if (onAction.empty()) throw std::runtime_error("the ribbon control '" + id + "' has no action");
    try {
      com::CallMethod(*addIn->callbacks, onAction,
                      {com::Variant(s.ControlObject(*addIn, node->second))});
    } catch (const std::exception& error) {
      s.issues.push_back(
          {addIn->name, 0,
           "The callback '" + onAction + "' of '" + id + "' failed: " + error.what()});
      // afterCommand runs whether the action succeeded or raised, so the host refreshes in both
      // cases.
      if (s.afterCommand) s.afterCommand();
      throw std::runtime_error("the action of '" + id + "' failed: " + error.what());
    }
    if (s.afterCommand) s.afterCommand();
    return;
  }
  // Only ids absent from every byId get here, such as built-in items and idMso-only controls.
  throw std::runtime_error("the ribbon control '" + id + "' is the host's own");
}

void RibbonHost::RemoveAddIn(const std::string& name) {
  auto& addIns = state_->addIns;
  // Removes every add-in of that name; the revision changes only when one was there.
  const auto removed = std::remove_if(addIns.begin(), addIns.end(),
                                      [&](const auto& addIn) { return addIn->name == name; });
  if (removed == addIns.end()) return;
  addIns.erase(removed, addIns.end());
  ++state_->revision;
}

void RibbonHost::InvalidateAll() {
  // Bumps the revision once per loaded add-in.
  for (auto& addIn : state_->addIns) state_->Invalidate(*addIn);
}

std::uint64_t RibbonHost::Revision() const {
  return state_->revision;
}

std::vector<RibbonIssue> RibbonHost::Issues() const {
  // Returns a copy, so issues added later do not show in it.
  return state_->issues;
}

void RibbonHost::SetAfterCommand(std::function<void()> afterCommand) {
  state_->afterCommand = std::move(afterCommand);
}

std::string RibbonHost::Dump() {
  const RibbonView view = View();
  std::ostringstream out;
  if (!view.officeMenu.empty()) {
    out << "officeMenu\n";
    DumpItems(out, view.officeMenu, 1);
  }
  out << "tabs\n";
  DumpItems(out, view.tabs, 1);
  if (!view.backstage.empty()) {
    out << "backstage\n";
    DumpItems(out, view.backstage, 1);
  }
  return out.str();
}

RibbonHost::RibbonHost(int version, HostLanguage language, com::ComPtr<com::IDispatch> context)
    : state_(std::make_shared<State>()) {
  state_->version = version;
  state_->language = language;
  state_->context = std::move(context);
}

RibbonHost::~RibbonHost() = default;

QImage ImageOfMso(const std::string& imageMso) {
  // A few pictures of our own for the names add-ins use; the rest get a plain frame.
  struct Drawing {
    const char* name;
    QColor colour;
    char glyph;
  };
  static const Drawing drawings[] = {
      {"ImportTextFile", QColor(40, 120, 200), 'I'},
      {"ExportTextFile", QColor(40, 160, 80), 'E'},
      {"FileOpen", QColor(230, 180, 40), 'O'},
      {"PropertySheet", QColor(120, 120, 120), 'P'},
      {"EmptyTrash", QColor(200, 60, 60), 'D'},
      {"AccessFormWizard", QColor(150, 80, 200), 'W'},
      {"SourceControlAddDatabase", QColor(40, 160, 160), '+'},
      {"SourceControlCreateDatabaseFromProject", QColor(60, 100, 180), 'C'},
      {"SourceControlCheckIn", QColor(40, 160, 80), 'c'},
      {"SourceControlCheckOut", QColor(40, 120, 200), 'u'},
      {"SourceControlShowDifferences", QColor(200, 140, 40), 'd'},
      {"SourceControlUndoCheckOut", QColor(200, 60, 60), 'r'},
      {"SourceControlAddObjects", QColor(40, 160, 160), 'a'},
      {"FormulaMoreFunctionsMenu", QColor(100, 100, 160), 'L'},
      {"FormatPainter", QColor(200, 160, 40), 'x'},
      {"LookUp", QColor(80, 80, 200), 'B'},
      {"FileProperties", QColor(120, 120, 120), 'p'},
      {"TentativeAcceptInvitation", QColor(40, 160, 80), '?'},
      {"AppointmentColorDialog", QColor(220, 100, 40), 'T'},
  };
  // A transparent 32-pixel picture: names not in the table get a grey frame only, the others a
  // filled rounded square with a darker border and their glyph in bold white.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const auto* found = std::find_if(std::begin(drawings), std::end(drawings),
                                   [&](const Drawing& d) { return imageMso == d.name; });
  if (found == std::end(drawings)) {
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(4, 4, 23, 23);
    return image;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(found->colour);
  painter.setPen(found->colour.darker());
  painter.drawRoundedRect(2, 2, 27, 27, 5, 5);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(18);
  painter.setFont(font);
  painter.drawText(QRect(2, 2, 27, 27), Qt::AlignCenter, QString(QChar(found->glyph)));
  return image;
}

}  // namespace standin
