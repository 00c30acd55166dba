#pragma once
// The facts of a Subversion working copy that the add-in shows: revision, date of that
// revision, repository URL, local modifications and locks. They are read with Subversion's
// command-line client ("svn info --xml" for the URL, "svn status --xml --verbose" for every
// item of the working copy) and summed up the way TortoiseSVN's SubWCRev does: the revision is
// the highest committed revision among the items (folders included, externals not), the date
// is that commit's date.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/uTexts.h"
#include "platform/com/Variant.h"

namespace tavro {

// What a working copy tells, summed up over its items.
struct TWorkingCopyState {
  std::int64_t Revision = 0;  // highest committed revision; 0 when nothing was committed yet
  com::DateTime Date{};       // local time of that commit; 0 when there is none
  std::string Url;            // repository URL of the queried folder
  bool Modified = false;      // an item has local changes of content, properties or structure
  bool Locked = false;        // an item holds a lock in this working copy
};

// The URL in the output of "svn info --xml". Throws ESvnError when the text is no such output.
std::string UrlFromSvnInfo(std::string_view xml);
// Adds the facts of the output of "svn status --xml --verbose" to `state` (revision, date,
// modified, locked). Throws ESvnError when the text is no such output.
void AddSvnStatus(std::string_view xml, TWorkingCopyState& state);
// A time stamp as svn writes it ("2024-05-01T10:11:12.345678Z", UTC) as local date-time;
// nothing when the text is no such time stamp.
std::optional<com::DateTime> SvnDateToLocal(std::string_view text);

// Whether `folder` is an existing folder inside a Subversion working copy: it or a folder
// above it holds a ".svn" entry (since Subversion 1.7 only the top folder of a working copy
// has one). Looked up in the file system, without starting svn.
bool IsInsideWorkingCopy(const std::filesystem::path& folder);

// Queries the working copy whose top or any of whose folders is `folder` (a trailing "/" is
// allowed). Throws ESvnError naming the folder when svn is missing, the folder is no working
// copy or svn fails otherwise.
TWorkingCopyState QueryWorkingCopy(const std::string& folder);

// One query of a working copy, made at construction; the read operations give its results.
class TRepInfo {
 public:
  // Throws ESvnError (see QueryWorkingCopy).
  explicit TRepInfo(const std::string& folder);

  com::DateTime Date() const { return state_.Date; }
  bool IsLocked() const { return state_.Locked; }
  bool IsModified() const { return state_.Modified; }
  std::int64_t Revision() const { return state_.Revision; }
  const std::string& Url() const { return state_.Url; }

 private:
  TWorkingCopyState state_;
};

// The working-copy facts behind the placeholders {SVNRevision}, {SVNDate} and {SVNDateTime}.
class TSvnWorkingCopyInfo final : public IWorkingCopyInfo {
 public:
  // Nothing when `folder` is empty or no working copy; svn's failures on a working copy throw
  // ESvnError.
  std::optional<TWorkingCopyFacts> Query(const std::string& folder) override;
};

}  // namespace tavro
