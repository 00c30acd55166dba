/*
 * Keeps a fixed list of host options with their default values and answers lookups over it. Table
 * builds the list once, HostOptions hands all of it out as a span, and FindHostOption scans it for
 * a name. Nothing here changes a default. Both public functions return views into the one static
 * vector, so any value set later has to be kept somewhere else, and callers compare against these
 * entries to learn what a fresh host would report.
 */
#include "standins/access/app/HostOptions.h"

#include <cstdint>
#include <vector>

#include "platform/text/Ascii.h"

namespace standin {
namespace {

using com::Variant;

// The vector is a function-local static, so the first call of any function below builds it, and it
// lives until the program ends. The language makes that first initialization thread-safe. Every
// span and pointer handed out refers into this vector and stays valid for the rest of the run.
// Values are typed as the host reports them: 32-bit integers for choices and counts, booleans for
// switches, and strings for names and for margins written with an inch mark.
const std::vector<HostOption>& Table() {
  // Defaults as a fresh installation of the host reports them (numbers are the indexes of
  // the choices in the Options dialog, margins and widths in inches).
  static const std::vector<HostOption> table{
      {"Active Server Pages Session Timeout", Variant(std::int32_t{20})},
      {"Active Server Pages URL", Variant("")},
      {"Always Use Event Procedures", Variant(false)},
      {"Arrow Key Behavior", Variant(std::int32_t{0})},
      {"Auto Compact", Variant(false)},
      {"Auto Compact Percentage", Variant(std::int32_t{10})},
      {"AutoIndex on Import/Create", Variant("ID;key;code;num")},
      {"Behavior Entering Field", Variant(std::int32_t{0})},
      {"Bottom Margin", Variant("1\"")},
      {"Break on All Errors", Variant(false)},
      {"Built-In Toolbars Available", Variant(true)},
      {"Can Customize Toolbars", Variant(true)},
      {"Command-Line Arguments", Variant("")},
      {"Conditional Compilation Arguments", Variant("")},
      {"Confirm Action Queries", Variant(true)},
      {"Confirm Document Deletions", Variant(true)},
      {"Confirm Record Changes", Variant(true)},
      {"Control Wizards", Variant(true)},
      {"Cursor Stops at First/Last Field", Variant(false)},
      {"Data Source Name", Variant("")},
      {"DataAssistant", Variant(std::int32_t{0})},
      {"Database Explorer Click Behavior", Variant(std::int32_t{0})},
      {"DatapageSortingGroupingState", Variant(std::int32_t{0})},
      {"Debug Window On Top", Variant(false)},
      {"Default Background Color", Variant(std::int32_t{16777215})},
      {"Default Cell Effect", Variant(std::int32_t{0})},
      {"Default Column Width", Variant("1\"")},
      {"Default Database Directory", Variant(".")},
      {"Default Field Type", Variant(std::int32_t{0})},
      {"Default Find/Replace Behavior", Variant(std::int32_t{0})},
      {"Default Font Color", Variant(std::int32_t{0})},
      {"Default Font Italic", Variant(false)},
      {"Default Font Name", Variant("Calibri")},
      {"Default Font Size", Variant(std::int32_t{11})},
      {"Default Font Underline", Variant(false)},
      {"Default Font Weight", Variant(std::int32_t{3})},
      {"Default Gridlines Color", Variant(std::int32_t{12632256})},
      {"Default Gridlines Horizontal", Variant(true)},
      {"Default Gridlines Vertical", Variant(true)},
      {"Default Number Field Size", Variant(std::int32_t{3})},
      {"Default Open Mode for Databases", Variant(std::int32_t{0})},
      {"Default Record Locking", Variant(std::int32_t{0})},
      {"Default Text Field Size", Variant(std::int32_t{255})},
      {"DPPopPropST", Variant(std::int32_t{0})},
      {"ECLST", Variant(std::int32_t{0})},
      {"Enable AutoJoin", Variant(true)},
      {"Enable DDE Refresh", Variant(true)},
      {"Enable Font Switching", Variant(true)},
      {"Enable MRU File List", Variant(true)},
      {"Error Trapping", Variant(std::int32_t{2})},
      {"FDCategory", Variant(std::int32_t{0})},
      {"Followed Hyperlink Color", Variant(std::int32_t{13})},
      {"Form Template", Variant("Normal")},
      {"Four-Digit Year Formatting", Variant(false)},
      {"Four-Digit Year Formatting All Databases", Variant(false)},
      {"General Alignment", Variant(std::int32_t{0})},
      {"HlinkTab", Variant(std::int32_t{0})},
      {"HTML Template", Variant("")},
      {"Hyperlink Color", Variant(std::int32_t{12})},
      {"Ignore DDE Requests", Variant(false)},
      {"Ime Autocommit", Variant(false)},
      {"IndexesST", Variant(std::int32_t{0})},
      {"IPaneST", Variant(std::int32_t{0})},
      {"Key Assignment Macro", Variant("AutoKeys")},
      {"Large Toolbar Buttons", Variant(false)},
      {"Last User", Variant("")},
      {"Left Margin", Variant("1\"")},
      {"Log Name AutoCorrect Changes", Variant(false)},
      {"Maximized", Variant(false)},
      {"Move After Enter", Variant(std::int32_t{1})},
      {"Move Enclosed Controls", Variant(false)},
      {"NavPane Category", Variant(std::int32_t{0})},
      {"NavPane Category Name", Variant("Object Type")},
      {"NavPane Closed", Variant(false)},
      {"NavPane Sort By", Variant(std::int32_t{0})},
      {"NavPane View By", Variant(std::int32_t{0})},
      {"NavPane Width", Variant(std::int32_t{215})},
      {"New Database Sort Order", Variant(std::int32_t{1033})},
      {"Number of Update Retries", Variant(std::int32_t{2})},
      {"Objects Snap to Grid", Variant(true)},
      {"ODBC Refresh Interval (sec)", Variant(std::int32_t{1500})},
      {"OLE/DDE Timeout (sec)", Variant(std::int32_t{30})},
      {"Output All Fields", Variant(false)},
      {"Password", Variant("")},
      {"Perform Name AutoCorrect", Variant(true)},
      {"Prefs Migrated", Variant(true)},
      {"Project Name", Variant("")},
      {"Provide Feedback with Sound", Variant(false)},
      {"Refresh Interval (sec)", Variant(std::int32_t{60})},
      {"Report Template", Variant("Normal")},
      {"Right Margin", Variant("1\"")},
      {"Row Limit", Variant(std::int32_t{10000})},
      {"Run Permissions", Variant(std::int32_t{0})},
      {"Save Login and Password", Variant(false)},
      {"Selection Behavior", Variant(std::int32_t{0})},
      {"SGST", Variant(std::int32_t{0})},
      {"Show Animations", Variant(true)},
      {"Show Conditions Column", Variant(false)},
      {"Show Grid", Variant(true)},
      {"Show Hidden Objects", Variant(false)},
      {"Show Macro Names Column", Variant(false)},
      {"Show New Object Shortcuts", Variant(true)},
      {"Show Ruler", Variant(true)},
      {"Show Startup Dialog Box", Variant(true)},
      {"Show Status Bar", Variant(true)},
      {"Show System Objects", Variant(false)},
      {"Show Table Names", Variant(true)},
      {"Show Values in Indexed", Variant(true)},
      {"Show Values in Non-Indexed", Variant(true)},
      {"Show Values in Remote", Variant(false)},
      {"Show Values in Server", Variant(false)},
      {"Show Values in Snapshot", Variant(true)},
      {"Show Values Limit", Variant(std::int32_t{1000})},
      {"ShowWindowsInTaskbar", Variant(true)},
      {"Size of MRU File List", Variant(std::int32_t{4})},
      {"Substitute Font Name", Variant("")},
      {"Syntax Checking", Variant(true)},
      {"Top Margin", Variant("1\"")},
      {"Track Name AutoCorrect Info", Variant(true)},
      {"Underline Hyperlinks", Variant(true)},
      {"Update Retry Interval (msec)", Variant(std::int32_t{250})},
      {"Use Default Printer Setup", Variant(true)},
      {"Use Row Level Locking", Variant(true)},
      {"User Name", Variant("")},
      {"Warn Width", Variant(true)},
  };
  // Returns a reference, not a copy; HostOptions and FindHostOption rely on the entries keeping
  // their addresses.
  return table;
}

}  // namespace

// The span converts straight from the vector and covers every entry in table order. It is const,
// so callers cannot change a default through it, and they may keep it as long as they like because
// the storage is static.
std::span<const HostOption> HostOptions() {
  return Table();
}

// A linear scan over the whole table, comparing each name through EqualsAsciiNoCase. For example,
// "show grid", "SHOW GRID" and "Show Grid" all reach the same entry.
const HostOption* FindHostOption(std::string_view name) {
  for (const HostOption& option : Table()) {
    // The first match wins. The pointer addresses the entry inside the static table, so the caller
    // reads name and defaultValue in place and owns nothing.
    if (platform::EqualsAsciiNoCase(option.name, name)) return &option;
  }
  // An unknown name, including an empty one since no entry has an empty name, gives nullptr
  // instead of throwing; the caller chooses the error to raise.
  return nullptr;
}

}  // namespace standin
