/*
 * Reads the state of a Subversion working copy by running "svn info --xml" and "svn status --xml"
 * and parsing their output with pugixml. QueryWorkingCopy takes the URL from info, and
 * AddSvnStatus then adds the Modified and Locked flags and the highest commit revision with its
 * date, converted by SvnDateToLocal. TSvnWorkingCopyInfo::Query first checks IsInsideWorkingCopy,
 * so a folder outside any working copy gives nothing without running svn. Unreadable output raises
 * ESvnError.
 */
#include "vcs/uRepositoryInfo.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/com/HResult.h"
#include "vcs/uSvnCommand.h"

namespace fs = std::filesystem;

namespace tavro {
namespace {

pugi::xml_document ParseOutput(std::string_view xml, const char* command) {
  pugi::xml_document document;
  // The error names the command, so the user can tell which svn call gave the bad output.
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    throw ESvnError(std::string("the output of '") + command +
                    "' is no readable XML: " + parsed.description());
  }
  return document;
}

// Item states of "svn status" that are no local change.
bool IsUnchangedItem(std::string_view item) {
  static constexpr std::array<std::string_view, 6> kUnchanged{"normal",  "none",     "unversioned",
                                                              "ignored", "external", "incomplete"};
  return std::find(kUnchanged.begin(), kUnchanged.end(), item) != kUnchanged.end();
}

bool HasLocalChange(const pugi::xml_node& status) {
  const std::string_view props = status.attribute("props").as_string("none");
  // Missing attributes count as "none" or false. An item state such as "modified" or "added" is a
  // change, and so is "normal" with props "modified" or a tree conflict.
  return !IsUnchangedItem(status.attribute("item").as_string("none")) || props == "modified" ||
         props == "conflicted" || status.attribute("tree-conflicted").as_bool(false);
}

// The folder without a trailing separator (but "/" stays "/"), for svn and for messages.
std::string WithoutTrailingSeparator(const std::string& folder) {
  std::string target = folder;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  return target;
}

// svn reads "name@x" as "name at peg revision x"; a final "@" keeps an "@" in a path literal.
std::string SvnTarget(const std::string& folder) {
  return folder.find('@') == std::string::npos ? folder : folder + "@";
}

}  // namespace

bool IsInsideWorkingCopy(const fs::path& folder) {
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return false;
  // Resolving the path first lets the loop climb through the real parents even of a relative
  // folder.
  fs::path current = fs::absolute(folder, error).lexically_normal();
  if (error) return false;
  if (!current.has_filename()) current = current.parent_path();  // a trailing "/"
  while (true) {
    // Any entry of that name counts, hidden or not, folder or file.
    if (fs::exists(fs::symlink_status(current / ".svn", error))) return true;
    // The loop ends at the root, having checked the root itself.
    if (current == current.root_path() || !current.has_relative_path()) return false;
    current = current.parent_path();
  }
}

std::optional<com::DateTime> SvnDateToLocal(std::string_view text) {
  const std::string stamp(text);
  std::tm utc{};
  char zone = 0;
  int consumed = 0;
  // The fraction of a second is left out: the facts are given to the second.
  if (std::sscanf(stamp.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &utc.tm_year, &utc.tm_mon,
                  &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &consumed) != 6) {
    return std::nullopt;
  }
  std::size_t rest = static_cast<std::size_t>(consumed);
  if (rest < stamp.size() && stamp[rest] == '.') {
    ++rest;
    while (rest < stamp.size() && stamp[rest] >= '0' && stamp[rest] <= '9') ++rest;
  }
  if (rest < stamp.size()) zone = stamp[rest++];
  // Only "Z" may follow the optional fraction, with nothing after it; any other zone is rejected.
  if (zone != 'Z' || rest != stamp.size()) return std::nullopt;
  if (utc.tm_mon < 1 || utc.tm_mon > 12 || utc.tm_mday < 1 || utc.tm_mday > 31 ||
      utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60) {
    return std::nullopt;
  }
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm reads the fields as UTC.
  const std::time_t seconds = ::timegm(&utc);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  try {
    return com::DateTime::FromUnixTime(seconds);
  } catch (const com::ComError&) {
    return std::nullopt;  // a time before the year 100 or after 9999, which no date holds
  }
}

std::string UrlFromSvnInfo(std::string_view xml) {
  const pugi::xml_document document = ParseOutput(xml, "svn info --xml");
  const pugi::xml_node url = document.child("info").child("entry").child("url");
  if (!url) throw ESvnError("the output of 'svn info --xml' names no repository URL");
  return url.text().as_string();
}

void AddSvnStatus(std::string_view xml, TWorkingCopyState& state) {
  const pugi::xml_document document = ParseOutput(xml, "svn status --xml");
  const pugi::xml_node root = document.child("status");
  if (!root) throw ESvnError("the output of 'svn status --xml' has no status element");
  std::string newestDate;
  // Items are listed per target, and those in a change list under the change list.
  for (const pugi::xml_node group : root.children()) {
    for (const pugi::xml_node entry : group.children("entry")) {
      const pugi::xml_node status = entry.child("wc-status");
      if (!status) continue;
      if (HasLocalChange(status)) state.Modified = true;
      if (status.child("lock")) state.Locked = true;
      const pugi::xml_node commit = status.child("commit");
      // A missing revision reads as 0. Only a revision higher than the one held replaces it, so
      // the date belongs to the highest commit and a tie keeps the first.
      const std::int64_t revision = commit.attribute("revision").as_llong(0);
      if (commit && revision > state.Revision) {
        state.Revision = revision;
        newestDate = commit.child_value("date");
      }
    }
  }
  // No date is set when no commit was seen; a date that cannot be read throws.
  if (!newestDate.empty()) {
    const auto date = SvnDateToLocal(newestDate);
    if (!date) {
      throw ESvnError("svn gave the date '" + newestDate + "' for revision " +
                      std::to_string(state.Revision) + ", which is no time stamp");
    }
    state.Date = *date;
  }
}

TWorkingCopyState QueryWorkingCopy(const std::string& folder) {
  if (folder.empty()) throw ESvnError("no folder was given to query as a working copy");
  const std::string shown = WithoutTrailingSeparator(folder);
  // "--" stops option parsing, so a folder starting with '-' is still read as a path.
  const std::string target = SvnTarget(shown);
  TWorkingCopyState state;
  state.Url =
      UrlFromSvnInfo(RunSvnChecked({"info", "--xml", "--", target}, "svn info of '" + shown + "'"));
  AddSvnStatus(RunSvnChecked({"status", "--xml", "--verbose", "--ignore-externals", "--", target},
                             "svn status of '" + shown + "'"),
               state);
  return state;
}

TRepInfo::TRepInfo(const std::string& folder) : state_(QueryWorkingCopy(folder)) {}

std::optional<TWorkingCopyFacts> TSvnWorkingCopyInfo::Query(const std::string& folder) {
  if (!IsInsideWorkingCopy(folder)) return std::nullopt;
  const TRepInfo info(folder);
  TWorkingCopyFacts facts;
  facts.Revision = info.Revision();
  // A Date whose days value is 0.0 leaves RevisionDate unset.
  if (info.Date().days != 0.0) facts.RevisionDate = info.Date();
  return facts;
}

}  // namespace tavro
