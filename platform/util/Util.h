#pragma once
// Small shared functions: paths and folders, text splitting and pieces, Unicode case.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class QRect;
class QWidget;

namespace platform {

// ---- Files and folders -------------------------------------------------------------------

// True when a file system entry of that name exists: a file or folder with any attributes
// (hidden, read-only, no permissions), also a symbolic link whose target is missing (the name
// is taken all the same). An empty path does not exist.
bool PathExists(const std::filesystem::path& path);

// Deletes a folder with everything in it, silently. A folder that does not exist is no
// error. Refuses an empty path and the root of a file system. Throws std::runtime_error naming
// the folder when something stays behind.
void DeleteFolderTree(const std::filesystem::path& folder);
// The same, reporting failure in `error` instead of throwing; true when the folder is gone.
bool DeleteFolderTree(const std::filesystem::path& folder, std::error_code& error) noexcept;

// The names of the direct subfolders of folder (not "." and ".."), except those equal to one
// of excludedNames compared case-insensitively, sorted case-insensitively. Symbolic links to
// folders count as folders. A folder that does not exist or cannot be read has none.
std::vector<std::string> OtherSubfolders(const std::filesystem::path& folder,
                                         std::span<const std::string> excludedNames);

// ---- Text --------------------------------------------------------------------------------

// The text cut at every occurrence of separator, empty parts kept: "a;;b" -> "a", "", "b";
// "" -> one empty part. An empty separator gives the whole text as the one part.
std::vector<std::string> Split(std::string_view text, std::string_view separator);

// The text after the last "." ("txt" for "a.b.txt"); empty when there is no ".".
std::string ExtensionWord(std::string_view text);

// The text before the first ";"; the whole text when there is none.
std::string BeforeSemicolon(std::string_view text);

// Unicode case for UTF-8 text, as Windows compares names: full case folding, no locale.
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
// <0, 0 or >0 like strcmp, ignoring case.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// ---- Windows -----------------------------------------------------------------------------

// Moves the widget so that its centre lies on the centre of host (a host window's frame), kept
// inside the screen that holds that centre.
void CentreOnHost(QWidget& widget, const QRect& host);
// The same on another widget's frame; a null host centres on the primary screen.
void CentreOnHost(QWidget& widget, const QWidget* host);

}  // namespace platform
